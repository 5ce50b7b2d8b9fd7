// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_MESSAGEBOX_H
#define KELVARO_UI_COMMON_MESSAGEBOX_H

#include <QString>
#include <functional>

class QWidget;

namespace kelvaro::ui {

enum class MessageButtons {
    Ok,
    OkCancel, // Cancel is the default button
};

// Answers a box: returns true for OK. Tests install one so no real box ever waits for a click.
using MessageBoxHandler =
    std::function<bool(QWidget *parent, const QString &text, const QString &title, MessageButtons buttons)>;

// A modal box without icon. An empty title shows the application title. Returns true for OK.
bool showMessage(QWidget *parent, const QString &text, const QString &title, MessageButtons buttons);

// Replaces the handler (an empty one restores the real boxes) and returns the previous one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

} // namespace kelvaro::ui

#endif
