// SPDX-License-Identifier: MIT
#include "ui/info/windowbehaviour.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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

class KeyCloser final : public QObject
{
public:
    explicit KeyCloser(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (typesCharacter(event)) {
            m_window->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

class ClickCloser final : public QObject
{
public:
    ClickCloser(QWidget *window, QWidget *target) : QObject(target), m_window(window), m_target(target) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton)
                handle(event->type() == QEvent::MouseButtonPress, mouse->position().toPoint());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A click is a press and a release over the target; a press dragged off it and released elsewhere is none.
    void handle(bool press, QPoint position)
    {
        if (press) {
            m_pressed = true;
            return;
        }
        const bool click = m_pressed && m_target->rect().contains(position);
        m_pressed = false;
        if (click)
            m_window->close();
    }

    QWidget *m_window;
    QWidget *m_target;
    bool m_pressed = false;
};

} // namespace

void centerOnScreen(QWidget *window)
{
    const QWidget *owner = window->parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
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
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->installEventFilter(closer);
}

void closeOnClick(QWidget *window, QWidget *target)
{
    target->installEventFilter(new ClickCloser(window, target));
}

} // namespace kelvaro::ui
