// SPDX-License-Identifier: MIT
#include "ui/common/look.h"

#include <QStringList>

namespace kelvaro::ui {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

// Noto Serif CJK comes before UMing: UMing draws the Latin "l" like a "1", so "Kelvaro" read "Ke1varo"
// and "/home/album" read "/home/a1bum".
QFont songFont(qreal pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL SungtiL GB"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace kelvaro::ui
