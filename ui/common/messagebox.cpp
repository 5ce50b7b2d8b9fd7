// SPDX-License-Identifier: MIT
#include "ui/common/messagebox.h"

#include "ui/common/look.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace kelvaro::ui {

namespace {

MessageBoxHandler &handlerSlot()
{
    // Created on first use and empty until a handler is set, so real boxes are shown by default.
    static MessageBoxHandler handler;
    return handler;
}

bool realMessageBox(QWidget *parent, const QString &text, const QString &title, MessageButtons buttons)
{
    QMessageBox box(parent);
    // The main window's type, so the digits of a count match the characters around them.
    box.setFont(songFont(10.5));
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title.isEmpty() ? kAppTitle : title);
    box.setText(text);
    // Plain text makes angle brackets and ampersands in the message show as typed.
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    if (buttons == MessageButtons::OkCancel) {
        QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        // With OK and Cancel, Enter, Escape and the title bar's close all choose Cancel, so only a
        // click on OK returns true.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    } else {
        box.setDefaultButton(ok);
        // With OK alone, Escape or closing the box counts as OK, so the result is true.
        box.setEscapeButton(ok);
    }
    box.exec();
    return box.clickedButton() == ok;
}

} // namespace

bool showMessage(QWidget *parent, const QString &text, const QString &title, MessageButtons buttons)
{
    // The title is resolved before the branch, so an installed handler never sees an empty one.
    const QString shownTitle = title.isEmpty() ? kAppTitle : title;
    // An empty std::function converts to false, which falls through to the real box.
    if (const MessageBoxHandler &handler = handlerSlot())
        return handler(parent, text, shownTitle, buttons);
    return realMessageBox(parent, text, shownTitle, buttons);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    // std::exchange hands back the previous handler, so a test can restore it when it is done.
    return std::exchange(handlerSlot(), std::move(handler));
}

} // namespace kelvaro::ui
