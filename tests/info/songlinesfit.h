// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_INFO_SONGLINESFIT_H
#define KELVARO_TESTS_INFO_SONGLINESFIT_H

#include "ui/common/look.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>

namespace kelvaro::testing {

// Whether the lines of `label`, placed as the Song font's lines are (songLines), keep their characters
// (0.88 em above a baseline to 0.25 em below it) inside the label, at least 1.05 em apart.
inline bool linesFit(const QLabel *label)
{
    QTextLayout layout(label->text(), label->font());
    const QRect area = label->contentsRect();
    kelvaro::ui::songLines(layout, area);
    const qreal em = QFontInfo(label->font()).pixelSize();
    qreal previous = -1e9;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const qreal baseline = layout.lineAt(i).y() + layout.lineAt(i).ascent();
        if (baseline - 0.88 * em < area.top() || baseline + 0.25 * em > area.bottom() + 1 ||
            baseline - previous < 1.05 * em - 0.01)
            return false;
        previous = baseline;
    }
    // And the label paints exactly these lines.
    QImage painted(label->size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    const_cast<QLabel *>(label)->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage laidOut(label->size(), QImage::Format_RGB32);
    laidOut.fill(label->autoFillBackground() ? label->palette().color(label->backgroundRole()) : QColor(Qt::white));
    QPainter painter(&laidOut);
    painter.setPen(label->palette().color(label->foregroundRole()));
    layout.draw(&painter, QPointF());
    painter.end();
    return layout.lineCount() > 0 && painted == laidOut;
}

} // namespace kelvaro::testing

#endif
