// SPDX-License-Identifier: MIT
#include "ui/main/displaytext.h"

#include "engine/gbk.h"

#include <QFontMetrics>
#include <algorithm>
#include <utility>

namespace kelvaro::ui {

QString displayText(std::string_view bytes)
{
    return QString::fromStdString(engine::displayName(bytes));
}

ElidedText elideStart(const QString &text, const QFontMetrics &metrics, int width)
{
    // Text that fits comes back whole and unflagged, without calling elidedText.
    if (metrics.horizontalAdvance(text) <= width)
        return {text, false};
    // A negative width is treated as 0, and whether text was cut is judged by comparing, because
    // elidedText may return the text unchanged.
    QString shown = metrics.elidedText(text, Qt::ElideLeft, std::max(width, 0));
    const bool elided = shown != text;
    return {std::move(shown), elided};
}

} // namespace kelvaro::ui
