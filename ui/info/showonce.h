// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_SHOWONCE_H
#define KELVARO_UI_INFO_SHOWONCE_H

#include <QPointer>
#include <QWidget>

namespace kelvaro::ui {

// Shows the information window held in `slot`, creating it owned by `owner` when none is open; an open
// one is only brought to the front. The windows delete themselves on close, which empties the slot.
template <class Window> Window *showOnce(QPointer<Window> &slot, QWidget *owner)
{
    if (!slot)
        slot = new Window(owner);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

} // namespace kelvaro::ui

#endif
