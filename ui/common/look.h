// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_LOOK_H
#define KELVARO_UI_COMMON_LOOK_H

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QMenuBar;
class QWidget;
class QRectF;
class QTextEdit;
class QTextLayout;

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

// Boxes of several lines were measured for 宋体, whose lines stand 1 em apart with the characters right
// below the line's top; Noto Serif CJK sets them about 1.44 em apart with more room above, which would
// push the last lines out of their box. These place the lines as 宋体 would, as far apart as the box
// holds them (never further than the font's own spacing, never so close that characters touch).
// Lays out `layout`'s text word-wrapped in `area` so.
void songLines(QTextLayout &layout, const QRectF &area);
// Paints `label`'s word-wrapped plain text so, in place of QLabel's own painting; for a label without a
// frame.
void fitLines(QLabel *label);
// Spaces the lines of `edit`'s document as far apart as its box holds them; call it once the box has its
// size and text.
void fitLines(QTextEdit *edit);
// The room, in pixels, that `font` keeps above its characters beyond what 宋体 keeps: a one-line box
// measured for 宋体 reaches up by this much to show the line whole.
int extraTopRoom(const QFont &font);

// How a box one line high, measured for 宋体, shows a line of the Song font whole.
struct OneLine
{
    QFont font;         // unhinted: hinting moves the characters' tops and bottoms by a device pixel
    qreal baseline = 0; // in the coordinates of the box's area
};
// Noto Serif CJK's line is about 1.44 em high, its characters from their tops to the descenders' ends about
// 1.12 em: such a box holds the characters only, placed by where they reach rather than by the line, and
// a box too low for even those (a framed box 17 pixels high) gets a smaller size of `font`, the largest
// that fits. The baseline centres them in the whole device pixel rows of `area`.
OneLine fitOneLine(const QFont &font, const QRect &area, qreal devicePixelRatio);

// The smallest height from `height` up whose device pixels are whole at `devicePixelRatio`, so what lies
// below it starts on a pixel's edge; `height` itself when none is near.
int wholeDevicePixels(int height, qreal devicePixelRatio);

// Under fractional scaling the style draws a box's one-pixel frame across a device pixel's middle, where
// what the box holds paints over it and a line drops out. Makes `box` draw its frame on the outermost
// whole device pixels it covers instead, one device pixel wide; at whole ratios the style draws it as
// ever.
void frameOnWholePixels(QWidget *box);

// The style draws the line under a menu bar piece by piece, each menu's piece at the bottom of its own
// rectangle: under fractional scaling the pieces stand a device pixel apart in height, and at 200 % each
// ends a device pixel short. Makes `bar` draw it as one line along its bottom edge, on whole device pixels,
// as thick as the frames of the boxes below it.
void wholeMenuBarLine(QMenuBar *bar);

} // namespace kelvaro::ui

#endif
