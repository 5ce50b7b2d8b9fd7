// SPDX-License-Identifier: MIT
#include "ui/common/clickdetector.h"

#include <QMouseEvent>
#include <QWidget>

namespace kelvaro::ui {

ClickDetector::ClickDetector(QWidget *target) : QObject(target), m_target(target)
{
    // Being parented to the target, the detector is deleted with it, and the filter sees each
    // event before the target does.
    target->installEventFilter(this);
}

bool ClickDetector::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A press of any other button clears a pending left press, so that click is lost.
        m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool click =
            m_pressed && mouse->button() == Qt::LeftButton && m_target->rect().contains(mouse->position().toPoint());
        // Cleared before emitting, so a slot that shows a modal window cannot leave a stale press
        // behind.
        m_pressed = false;
        if (click)
            emit clicked();
        break;
    }
    default:
        break;
    }
    // It never consumes an event: the target still handles every press and release itself.
    return QObject::eventFilter(watched, event);
}

} // namespace kelvaro::ui
