// SPDX-License-Identifier: MIT
#include "ui/info/frmwhy.h"

#include "ui/common/look.h"
#include "ui/info/infotexts.h"
#include "ui/info/windowbehaviour.h"

#include <QApplication>
#include <QTextEdit>

namespace kelvaro::ui {

frmWhy::frmWhy(QWidget *parent)
    : InfoFrame(QStringLiteral("frmWhy"), twipsRect(6960, 3240, 135, 255), twipsRect(120, 0, 5655, 3855), parent)
{
    createText();
    closeOnCharacterKey(this);
    closeOnClick(this, contentFrame());
    closeOnClick(this, Text1->viewport());
}

frmWhy::~frmWhy() = default;

void frmWhy::createText()
{
    // A rich text box only for its line spacing: what it holds and takes stays plain text.
    Text1 = new QTextEdit(contentFrame());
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
}

} // namespace kelvaro::ui
