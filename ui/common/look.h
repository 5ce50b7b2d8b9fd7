// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_LOOK_H
#define KELVARO_UI_COMMON_LOOK_H

#include <QFont>
#include <QRect>
#include <QString>

namespace kelvaro::ui {

inline const QString kAppTitle = QStringLiteral("Kelvaro");

// Layouts are given in twips; 15 twips make one device-independent pixel at 96 DPI, so the windows
// keep their proportions under any scaling.
constexpr int twips(int t)
{
    return (t * 2 + (t >= 0 ? 15 : -15)) / 30;
}
QRect twipsRect(int left, int top, int width, int height);

// "宋体" first, then the Song fonts Debian installs with the tool (Noto Serif CJK SC, AR PL UMing), then
// the system's CJK fonts. Every window's Chinese text, message boxes included, is shown in it.
QFont songFont(qreal pointSize);

} // namespace kelvaro::ui

#endif
