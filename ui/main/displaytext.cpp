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

QStringList displayTexts(const std::vector<std::string> &names)
{
    QStringList texts;
    texts.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        texts.append(displayText(name));
    return texts;
}

QStringList displayTexts(const std::vector<std::string> &names, const std::vector<std::string> &before,
                         const QStringList &beforeTexts)
{
    QStringList texts;
    texts.reserve(qsizetype(names.size()));
    for (std::size_t row = 0; row < names.size(); ++row) {
        const bool same = row < before.size() && qsizetype(row) < beforeTexts.size() && names[row] == before[row];
        texts.append(same ? beforeTexts[qsizetype(row)] : displayText(names[row]));
    }
    return texts;
}

ElidedText elideStart(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text, false};
    QString shown = metrics.elidedText(text, Qt::ElideLeft, std::max(width, 0));
    const bool elided = shown != text;
    return {std::move(shown), elided};
}

} // namespace kelvaro::ui
