// SPDX-License-Identifier: MIT
#include "ui/info/windowbehaviour.h"

#include "ui/common/clickdetector.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QWidget>

namespace kelvaro::ui {

namespace {

// An input method, the usual way to type Chinese, hands its characters over as a commit, not as key presses.
bool typesCharacter(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return !static_cast<const QKeyEvent *>(event)->text().isEmpty();
    case QEvent::InputMethod:
        return !static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty();
    default:
        return false;
    }
}

// The filter is parented to the window and is deleted with it. One instance serves the window and
// all its children.
class KeyCloser final : public QObject
{
public:
    explicit KeyCloser(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (typesCharacter(event)) {
            m_window->close();
            // Returning true swallows the event, so the widget with the focus never receives the
            // character.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

void centerOnScreen(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without any screen, the window keeps its current position.
    if (!screen)
        return;
    QRect placed(QPoint(), window->size());
    placed.moveCenter(screen->availableGeometry().center());
    window->move(placed.topLeft());
}

void closeOnCharacterKey(QWidget *window)
{
    auto *closer = new KeyCloser(window);
    window->installEventFilter(closer);
    // findChildren searches recursively, so every descendant present now is covered. Widgets
    // created later are not, which is why a subclass fills its box before calling this.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->installEventFilter(closer);
}

void closeOnClick(QWidget *window, QWidget *target)
{
    // The window is the connection's context, so the connection ends when the window is destroyed.
    QObject::connect(new ClickDetector(target), &ClickDetector::clicked, window, &QWidget::close);
}

} // namespace kelvaro::ui
