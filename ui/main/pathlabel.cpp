// SPDX-License-Identifier: MIT
#include "ui/main/pathlabel.h"

#include "ui/main/chooserrules.h"
#include "ui/main/displaytext.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace kelvaro::ui {

PathLabel::PathLabel(QWidget *parent) : QLabel(parent)
{
    // A folder may be named like markup ("<b>live"); it is shown as named.
    setTextFormat(Qt::PlainText);
}

void PathLabel::setPath(const std::string &bytes)
{
    m_path = bytes;
    setText(displayText(bytes));
    updateToolTip();
}

QString PathLabel::shownText() const
{
    return elideStart(text(), fontMetrics(), textArea().width()).shown;
}

// Where QLabel itself would put a left-aligned line: inside the frame and margin, and indented by half an
// "x" when there is a frame.
QRect PathLabel::textArea() const
{
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int indent = this->indent() >= 0 ? this->indent()
                       : frameWidth() > 0  ? fontMetrics().horizontalAdvance(u'x') / 2
                                           : 0;
    area.setLeft(area.left() + indent);
    return area;
}

void PathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(), int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void PathLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateToolTip();
}

void PathLabel::updateToolTip()
{
    const bool elided = elideStart(text(), fontMetrics(), textArea().width()).elided;
    setToolTip(elided ? plainToolTip(text()) : QString());
}

} // namespace kelvaro::ui
