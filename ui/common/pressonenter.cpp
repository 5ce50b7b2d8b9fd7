// SPDX-License-Identifier: MIT
#include "ui/common/pressonenter.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace kelvaro::ui {

namespace {

bool isPlainEnter(const QKeyEvent *key)
{
    // Keypad Enter arrives with KeypadModifier set; masking out that one bit lets it count, while
    // any other modifier makes the key pass on.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class EnterPresser final : public QObject
{
public:
    // Parented to the button, the filter is deleted along with it.
    explicit EnterPresser(QAbstractButton *button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && isPlainEnter(static_cast<QKeyEvent *>(event))) {
            m_button->click();
            // Consuming the key stops it from also reaching the dialog's default-button handling,
            // which would press a second button.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractButton *m_button = nullptr;
};

} // namespace

void pressOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterPresser(button));
}

} // namespace kelvaro::ui
