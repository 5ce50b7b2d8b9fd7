// SPDX-License-Identifier: MIT
#include "ui/common/look.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStringList>
#include <QStyleOptionFrame>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace kelvaro::ui {

namespace {

// 宋体 sets the tops of its characters about 0.86 em above the baseline, right below the line's top.
constexpr qreal kSongAscentEm = 0.86;
// Where songLines puts the first baseline below the top, so that the characters (0.88 em above it in
// Noto Serif CJK) start a pixel below the top; and the room it keeps below the last one for descenders.
constexpr qreal kFirstBaselineEm = 0.95;
constexpr qreal kBelowLastBaselineEm = 0.25;
// Closer than this, the characters of two lines would touch.
constexpr qreal kTightestLineEm = 1.05;
// Measured on Noto Serif CJK's outlines: its tallest characters (音, （) reach this far above the
// baseline, its descenders (g, p, y, |) this far below it.
constexpr qreal kCharacterTopEm = 0.85;
constexpr qreal kCharacterBottomEm = 0.27;
// A search for whole device pixels goes no further: a menu bar a few pixels higher is not noticed.
constexpr int kMostExtraPixels = 4;

// The largest line height, in percent of the font's own spacing, at which `fits` holds.
template <class Fits> int largestFitting(Fits fits)
{
    int low = 50;
    int high = 100;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void setLineHeight(QTextDocument *document, int percent)
{
    QTextBlockFormat lines;
    lines.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(document);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(lines);
}

// The device pixel rows a line's characters take above and below its baseline at `em` device pixels.
int rowsAbove(qreal em)
{
    return int(std::lround(kCharacterTopEm * em));
}
int rowsBelow(qreal em)
{
    return int(std::lround(kCharacterBottomEm * em));
}

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

// Paints a label's plain text in place of the label, with the lines of songLines.
class SongLines final : public QObject
{
public:
    explicit SongLines(QLabel *label) : QObject(label), m_label(label) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_label || event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        QPainter painter(m_label);
        painter.setPen(m_label->palette().color(m_label->foregroundRole()));
        QTextLayout layout(m_label->text(), m_label->font());
        songLines(layout, textArea(m_label));
        layout.draw(&painter, QPointF());
        return true;
    }

private:
    static QRect textArea(const QLabel *label)
    {
        const int margin = label->margin();
        return label->contentsRect().adjusted(margin, margin, -margin, -margin);
    }

    QLabel *m_label;
};

class WholePixelFrames final : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element != PE_Frame || isWhole(painter->device()->devicePixelRatioF())) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Drawn in device pixels: the world transform that undoes what follows it.
        const QTransform toDevice = painter->deviceTransform();
        const QRectF covered = toDevice.mapRect(QRectF(option->rect));
        QStyleOptionFrame frame;
        if (const auto *given = qstyleoption_cast<const QStyleOptionFrame *>(option))
            frame = *given;
        else
            static_cast<QStyleOption &>(frame) = *option;
        // Rounded as Qt rounds the box's own place on the screen, so the lines are its outermost pixels.
        frame.rect = QRect(covered.topLeft().toPoint(), covered.size().toSize());
        painter->save();
        painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
        QProxyStyle::drawPrimitive(element, &frame, painter, widget);
        painter->restore();
    }
};

// The menu bar's line: the colour Fusion gives it, drawn once along the bar's bottom edge.
class WholeMenuBarLine final : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if ((element != CE_MenuBarItem && element != CE_MenuBarEmptyArea) || !widget) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        if (element == CE_MenuBarEmptyArea) {
            painter->fillRect(option->rect, option->palette.window());
        } else {
            QProxyStyle::drawControl(element, option, painter, widget);
            // An open menu's title is highlighted down to its bottom; the others lose the style's piece.
            if ((option->state & State_Selected) && (option->state & State_Sunken))
                return;
            const QRect &item = option->rect;
            painter->fillRect(QRect(item.left(), item.bottom() - 1, item.width(), 2), option->palette.window());
        }
        drawLine(painter, widget->rect(), lineColour(option->palette));
    }

private:
    static QColor lineColour(const QPalette &palette)
    {
        const QColor window = palette.window().color();
        const QColor dark = window.darker(120);
        const QColor outline = window.darker(140).lighter(140);
        return QColor((dark.red() * 60 + outline.red() * 40) / 100, (dark.green() * 60 + outline.green() * 40) / 100,
                      (dark.blue() * 60 + outline.blue() * 40) / 100);
    }

    // Along the bottom of `bar`, in device pixels; the painter's clip keeps each piece in its place.
    static void drawLine(QPainter *painter, const QRect &bar, const QColor &colour)
    {
        const QTransform toDevice = painter->deviceTransform();
        const QRectF covered = toDevice.mapRect(QRectF(bar));
        const int thickness = std::max(1, int(std::floor(painter->device()->devicePixelRatioF() + 1e-6)));
        const int bottom = int(std::lround(covered.bottom()));
        painter->save();
        painter->setWorldTransform(toDevice.inverted() * painter->worldTransform());
        painter->fillRect(
            QRect(int(std::lround(covered.left())), bottom - thickness, int(std::lround(covered.width())), thickness),
            colour);
        painter->restore();
    }
};

} // namespace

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

void songLines(QTextLayout &layout, const QRectF &area)
{
    const QFont font = layout.font();
    const qreal em = QFontInfo(font).pixelSize();
    QTextOption wrap(Qt::AlignLeft);
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        ++lines;
    }
    layout.endLayout();
    const qreal natural = QFontMetricsF(font).lineSpacing();
    const qreal room = area.height() - (kFirstBaselineEm + kBelowLastBaselineEm) * em;
    const qreal step = lines > 1 ? std::clamp(room / (lines - 1), kTightestLineEm * em, natural) : natural;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.lineAt(i);
        const qreal baseline = area.top() + kFirstBaselineEm * em + i * step;
        line.setPosition(QPointF(area.left(), baseline - line.ascent()));
    }
}

void fitLines(QLabel *label)
{
    label->setTextFormat(Qt::PlainText);
    label->installEventFilter(new SongLines(label));
}

void fitLines(QTextEdit *edit)
{
    QTextDocument *document = edit->document();
    const QSize room = edit->contentsRect().size();
    document->setTextWidth(room.width());
    const int percent = largestFitting([&](int tried) {
        setLineHeight(document, tried);
        return document->size().height() <= room.height();
    });
    setLineHeight(document, percent);
}

int extraTopRoom(const QFont &font)
{
    const qreal room = QFontMetricsF(font).ascent() - kSongAscentEm * QFontInfo(font).pixelSize();
    return std::max(0, int(std::ceil(room)));
}

OneLine fitOneLine(const QFont &font, const QRect &area, qreal devicePixelRatio)
{
    // Only rows the area covers whole: a frame may paint the pixel its edge falls in.
    const int top = int(std::ceil(area.top() * devicePixelRatio - 1e-6));
    const int bottom = int(std::floor((area.top() + area.height()) * devicePixelRatio + 1e-6));
    const int rows = bottom - top;
    OneLine line{font, 0};
    line.font.setHintingPreference(QFont::PreferNoHinting);
    int size = QFontInfo(font).pixelSize();
    qreal em = size * devicePixelRatio;
    while (size > 1 && rowsAbove(em) + rowsBelow(em) > rows) {
        line.font.setPixelSize(--size);
        em = size * devicePixelRatio;
    }
    // Any odd spare row goes below, where the descenders are.
    const int above = top + std::max(0, rows - rowsAbove(em) - rowsBelow(em)) / 2 + rowsAbove(em);
    line.baseline = above / devicePixelRatio;
    return line;
}

void frameOnWholePixels(QWidget *box)
{
    // One for all boxes, gone with the application.
    static QPointer<WholePixelFrames> style;
    if (!style) {
        style = new WholePixelFrames;
        style->setParent(QCoreApplication::instance());
    }
    box->setStyle(style);
}

void wholeMenuBarLine(QMenuBar *bar)
{
    // One for all bars, gone with the application: a widget does not own its style.
    static QPointer<WholeMenuBarLine> style;
    if (!style) {
        style = new WholeMenuBarLine;
        style->setParent(QCoreApplication::instance());
    }
    bar->setStyle(style);
}

int wholeDevicePixels(int height, qreal devicePixelRatio)
{
    for (int tried = height; tried <= height + kMostExtraPixels; ++tried) {
        if (isWhole(tried * devicePixelRatio))
            return tried;
    }
    return height;
}

} // namespace kelvaro::ui
