// SPDX-License-Identifier: MIT
#include "ui/info/frmwhy.h"

#include "ui/common/look.h"
#include "ui/info/infotexts.h"
#include "ui/info/windowbehaviour.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

namespace kelvaro::ui {

frmWhy::frmWhy(QWidget *parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWhy"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The raised edge stands in for the dialog border that a window without a title bar keeps.
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setFixedSize(QSize(twips(5910), twips(3915)) + QSize(2 * frameWidth(), 2 * frameWidth()));
    createControls();
    closeOnCharacterKey(this);
    closeOnClick(this, Frame1);
    closeOnClick(this, Text1->viewport());
    centerOnScreen(this);
}

frmWhy::~frmWhy() = default;

void frmWhy::createControls()
{
    auto *client = new QWidget(this);
    client->setGeometry(contentsRect());

    // Never seen: it lies beyond the client area and only keeps the focus away from the text.
    Command1 = new QPushButton(QStringLiteral("Command1"), client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(6960, 3240, 135, 255));

    Frame1 = new QFrame(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twipsRect(120, 0, 5655, 3855));

    // A rich text box only for its line spacing: what it holds and takes stays plain text.
    Text1 = new QTextEdit(Frame1);
    Text1->setAcceptRichText(false);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(120, 240, 5415, 3495));
    Text1->setFrameStyle(QFrame::NoFrame);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Text1->document()->setDocumentMargin(2);
    Text1->setFont(songFont(10.5));
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    palette.setColor(QPalette::Text, QColor(0, 0, 192));
    Text1->setPalette(palette);
    // The document keeps paragraphs, not CR LF pairs.
    Text1->setPlainText(whyText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    fitLines(Text1);

    Command1->setFocus();
}

} // namespace kelvaro::ui
