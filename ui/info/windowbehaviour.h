// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_WINDOWBEHAVIOUR_H
#define KELVARO_UI_INFO_WINDOWBEHAVIOUR_H

class QWidget;

namespace kelvaro::ui {

// Places `window` at the centre of its owner's screen (the primary screen without an owner).
void centerOnScreen(QWidget *window);

// Closes `window` at any key that produces a character, or any text an input method commits, before the
// widget with the focus sees it; keys without a character (arrows, function keys, modifiers alone) pass.
// Covers the window and the widgets it holds at the time of the call.
void closeOnCharacterKey(QWidget *window);

// Closes `window` when `target` is clicked, as ClickDetector tells a click: clicks that `target`'s
// children leave unhandled count as well.
void closeOnClick(QWidget *window, QWidget *target);

} // namespace kelvaro::ui

#endif
