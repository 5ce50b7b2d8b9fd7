// SPDX-License-Identifier: MIT
#include "ui/main/pathlabel.h"

#include "ui/main/chooserrules.h"
#include "ui/main/displaytext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPointF>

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
    return elideStart(text(), QFontMetrics(shownLine().font), textArea().width()).shown;
}

OneLine PathLabel::shownLine() const
{
    return fitOneLine(font(), textArea(), devicePixelRatioF());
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
    const OneLine line = shownLine();
    painter.setFont(line.font);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(contentsRect());
    painter.drawText(QPointF(textArea().left(), line.baseline), shownText());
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
    const bool elided = elideStart(text(), QFontMetrics(shownLine().font), textArea().width()).elided;
    setToolTip(elided ? plainToolTip(text()) : QString());
}

} // namespace kelvaro::ui
