// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_PRESSONENTER_H
#define KELVARO_UI_COMMON_PRESSONENTER_H

class QAbstractButton;

namespace kelvaro::ui {

// Makes Enter, on the main keys or the keypad, press `button` while it has the focus, as Space does,
// whether or not it is a dialog's default button. With Shift, Ctrl or Alt held the key passes on.
void pressOnEnter(QAbstractButton *button);

} // namespace kelvaro::ui

#endif
