// SPDX-License-Identifier: MIT
#include "ui/info/infoframe.h"

#include "ui/common/look.h"
#include "ui/info/windowbehaviour.h"

#include <QPushButton>

namespace kelvaro::ui {

InfoFrame::InfoFrame(const QString &name, const QRect &focusPlace, const QRect &boxPlace, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    // The raised edge stands in for the dialog border that a window without a title bar keeps.
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setFixedSize(QSize(twips(5910), twips(3915)) + QSize(2 * frameWidth(), 2 * frameWidth()));

    auto *client = new QWidget(this);
    client->setGeometry(contentsRect());
    Command1 = new QPushButton(QStringLiteral("Command1"), client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(focusPlace);
    Frame1 = new QFrame(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(boxPlace);
    Command1->setFocus();
    centerOnScreen(this);
}

InfoFrame::~InfoFrame() = default;

} // namespace kelvaro::ui
