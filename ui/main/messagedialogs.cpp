// SPDX-License-Identifier: MIT
#include "ui/main/messagedialogs.h"

#include "ui/common/messagebox.h"
#include "ui/main/busycursor.h"

#include <QString>

namespace kelvaro::ui {

MessageDialogs::MessageDialogs(QWidget *parent) : m_parent(parent) {}

// The override cursor lasts until the box closes, and the result is the box's OK (true) or Cancel
// (false); both texts are read as UTF-8.
bool MessageDialogs::confirm(const std::string &text, const std::string &title)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    return showMessage(m_parent, QString::fromStdString(text), QString::fromStdString(title), MessageButtons::OkCancel);
}

// The same box with OK alone, whose answer is not needed.
void MessageDialogs::inform(const std::string &text, const std::string &title)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    showMessage(m_parent, QString::fromStdString(text), QString::fromStdString(title), MessageButtons::Ok);
}

} // namespace kelvaro::ui
