// SPDX-License-Identifier: MIT
// Run once at each scale the tool is looked at: 100 %, 150 % and 200 % (QT_SCALE_FACTOR).
#include "engine/posixfs.h"
#include "tests/main/windowtesting.h"
#include "ui/common/look.h"
#include "ui/main/form1.h"
#include "ui/main/pathlabel.h"
#include "ui/main/workpathdialog.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QListView>
#include <QMenuBar>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <memory>

using namespace kelvaro::testing;
using kelvaro::ui::PathLabel;

namespace {

// Noto Serif CJK's tallest characters (音, （) reach this far above the baseline, its descenders (g, p, y)
// this far below it.
constexpr qreal kTopEm = 0.85;
constexpr qreal kBottomEm = 0.27;

// A path with both: the tops of Chinese characters and the tails of Latin letters.
const char *const kFolder = "/音乐/邓丽君 Gypsy（jpg）";

bool isWhole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

// Whether the device pixel row `y` of `image` holds a line darker than the window and the boxes from
// `left` to `right`, all but a few pixels of it.
bool darkRow(const QImage &image, int y, int left, int right)
{
    int dark = 0;
    for (int x = left; x <= right; ++x)
        dark += qGray(image.pixel(x, y)) < 215 ? 1 : 0;
    return dark >= (right - left + 1) * 9 / 10;
}

bool darkColumn(const QImage &image, int x, int top, int bottom)
{
    int dark = 0;
    for (int y = top; y <= bottom; ++y)
        dark += qGray(image.pixel(x, y)) < 215 ? 1 : 0;
    return dark >= (bottom - top + 1) * 9 / 10;
}

} // namespace

class LooksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pathLabelsShowTheirCharactersWhole_data();
    void pathLabelsShowTheirCharactersWhole();
    void framesLandOnWholeDevicePixels();
    void menuBarLineIsWhole();

private:
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<TempDir> m_root;
    std::string m_folder;
    kelvaro::engine::PosixFileSystem m_fs;
};

void LooksTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Serif CJK SC")))
        QSKIP("fonts-noto-cjk is not installed: the reach of the characters is measured for it");
}

void LooksTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_root = std::make_unique<TempDir>();
    m_folder = m_root->path() + kFolder;
    std::filesystem::create_directories(m_folder);
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_folder));
}

void LooksTest::cleanup()
{
    m_root.reset();
    m_sandbox.reset();
}

void LooksTest::pathLabelsShowTheirCharactersWhole_data()
{
    QTest::addColumn<bool>("chooser"); // false: work_path in the main window
    QTest::addColumn<int>("smallest"); // the pixel size it may shrink to
    // Framed, 17 pixels high: 15 inside, where Noto Serif CJK's 14-pixel characters (15.7) do not fit.
    QTest::newRow("work_path") << false << 13;
    // No frame: room for the font's own size.
    QTest::newRow("chooser's Label1") << true << 14;
}

// The box keeps its place and size; the characters stand inside it from the tops of the Chinese ones to
// the ends of the descenders, as large as fits, and the label paints exactly that line.
void LooksTest::pathLabelsShowTheirCharactersWhole()
{
    QFETCH(bool, chooser);
    QFETCH(int, smallest);

    std::unique_ptr<QWidget> window;
    if (chooser)
        window = std::make_unique<kelvaro::ui::WorkPathDialog>(m_fs, m_folder);
    else
        window = std::make_unique<kelvaro::ui::form1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *label = window->findChild<PathLabel *>(chooser ? "Label1" : "work_path");
    QCOMPARE(label->text().right(4), QStringLiteral("jpg）"));
    QCOMPARE(label->height(), 17);

    const qreal ratio = label->devicePixelRatioF();
    const kelvaro::ui::OneLine line = label->shownLine();
    const QRect room = label->contentsRect();
    const qreal em = QFontInfo(line.font).pixelSize() * ratio;
    const qreal top = line.baseline * ratio - kTopEm * em;
    const qreal bottom = line.baseline * ratio + kBottomEm * em;
    // Within half a device pixel of the rows the frame leaves whole.
    QVERIFY2(top >= std::ceil(room.top() * ratio) - 0.5, qPrintable(QString::number(top)));
    QVERIFY2(bottom <= std::floor((room.top() + room.height()) * ratio) + 0.5, qPrintable(QString::number(bottom)));
    QVERIFY(QFontInfo(line.font).pixelSize() >= smallest);
    QVERIFY(QFontInfo(line.font).pixelSize() <= QFontInfo(label->font()).pixelSize());

    QImage painted(label->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    painted.fill(Qt::white);
    label->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage drawn(painted.size(), painted.format());
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    painter.setFont(line.font);
    painter.setPen(label->palette().color(label->foregroundRole()));
    painter.setClipRect(room);
    const int indent = chooser ? 0 : label->fontMetrics().horizontalAdvance(u'x') / 2;
    painter.drawText(QPointF(room.left() + indent, line.baseline), label->shownText());
    painter.end();
    // Only the text: the frame and the background are the style's.
    const QRect inside(QPoint(std::ceil(room.left() * ratio), std::ceil(room.top() * ratio)),
                       QPoint(std::floor((room.right() + 1) * ratio) - 1, std::floor((room.bottom() + 1) * ratio) - 1));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const bool ink = qGray(drawn.pixel(x, y)) < 250;
            if (ink && painted.pixel(x, y) != drawn.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("the label paints another line at %1,%2").arg(x).arg(y)));
        }
    }
}

// Under fractional scaling a box that starts inside a device pixel loses lines of its frame: the client
// area starts on a whole pixel, and every edge of the framed boxes shows its line.
void LooksTest::framesLandOnWholeDevicePixels()
{
    kelvaro::ui::form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatioF();
    QVERIFY2(isWhole(window.centralWidget()->y() * ratio), qPrintable(QString::number(window.centralWidget()->y())));

    const QImage shot = window.grab().toImage();
    for (const char *name : {"work_path", "List1", "List2"}) {
        auto *box = window.findChild<QWidget *>(name);
        const QRectF place = QRectF(QRectF(box->mapTo(&window, QPoint(0, 0)), box->size()));
        const QRect device(
            QPoint(int(std::round(place.left() * ratio)), int(std::round(place.top() * ratio))),
            QPoint(int(std::round(place.right() * ratio)) - 1, int(std::round(place.bottom() * ratio)) - 1));
        const int margin = int(std::ceil(2 * ratio));
        const auto lineAt = [&](auto dark, int edge) { return dark(edge - 1) || dark(edge) || dark(edge + 1); };
        const auto row = [&](int y) { return darkRow(shot, y, device.left() + margin, device.right() - margin); };
        const auto column = [&](int x) { return darkColumn(shot, x, device.top() + margin, device.bottom() - margin); };
        QVERIFY2(lineAt(row, device.top()), name);
        QVERIFY2(lineAt(row, device.bottom()), name);
        QVERIFY2(lineAt(column, device.left()), name);
        QVERIFY2(lineAt(column, device.right()), name);
    }
}

// The line under the menu bar runs whole along its bottom edge: the same colour on the same device rows in
// every column, as thick as a frame, with the window's colour right above it (no piece a row higher, no
// column left out between two menus).
void LooksTest::menuBarLineIsWhole()
{
    kelvaro::ui::form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal ratio = window.devicePixelRatioF();
    const QMenuBar *bar = window.menuBar();
    const QImage shot = window.grab(bar->geometry()).toImage();
    QCOMPARE(shot.height(), int(std::lround(bar->height() * ratio)));
    const int thickness = std::max(1, int(std::floor(ratio + 1e-6)));
    const int lineTop = shot.height() - thickness;
    const QRgb line = shot.pixel(0, shot.height() - 1);
    const QRgb above = window.palette().color(QPalette::Window).rgb();
    QVERIFY2(qGray(line) + 10 < qGray(above), "the line is darker than the window");
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = lineTop; y < shot.height(); ++y) {
            if (shot.pixel(x, y) != line)
                QFAIL(qPrintable(QStringLiteral("a break in the line at %1,%2").arg(x).arg(y)));
        }
        if (shot.pixel(x, lineTop - 1) != above)
            QFAIL(qPrintable(QStringLiteral("a piece of line above it at %1,%2").arg(x).arg(lineTop - 1)));
    }
}

QTEST_MAIN(LooksTest)
#include "looks_test.moc"
