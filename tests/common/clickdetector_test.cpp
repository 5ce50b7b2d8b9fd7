// SPDX-License-Identifier: MIT
#include "ui/common/clickdetector.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

using kelvaro::ui::ClickDetector;

// A watched box in a window, holding a label (which leaves the mouse to its parent) and a button (which
// takes it). Events go through the window, so each lands where a real pointer would deliver it.
class ClickDetectorTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls `init` and `cleanup` around every data row, so each row starts with a new
    // window and an empty spy.
    void init();
    void cleanup();
    void leftPressAndReleaseInsideMakeAClick_data();
    void leftPressAndReleaseInsideMakeAClick();

private:
    void act(const QString &step);

    // The window owns the box, the label and the button through Qt parenting.
    std::unique_ptr<QWidget> m_window;
    // Named points in window coordinates, used by `act`.
    QHash<QString, QPoint> m_places;
    std::unique_ptr<QSignalSpy> m_clicks;
};

void ClickDetectorTest::init()
{
    // The box spans (50,50) to (200,150). "in" at (125,120) lies inside it and below both
    // children, and "out" at (20,20) lies outside it.
    m_window = std::make_unique<QWidget>();
    m_window->resize(300, 200);
    auto *target = new QWidget(m_window.get());
    target->setGeometry(50, 50, 150, 100);
    // In window coordinates the label covers about (60,60)–(100,80) and the button about
    // (130,60)–(180,80).
    auto *label = new QLabel(QStringLiteral("label"), target);
    label->setGeometry(10, 10, 40, 20);
    auto *button = new QPushButton(QStringLiteral("button"), target);
    button->setGeometry(80, 10, 50, 20);
    // The spy counts every `clicked` emission of the detector watching the box.
    m_clicks = std::make_unique<QSignalSpy>(new ClickDetector(target), &ClickDetector::clicked);
    m_places = {
        {"in", QPoint(125, 120)},
        {"out", QPoint(20, 20)},
        {"label", label->mapTo(m_window.get(), label->rect().center())},
        {"button", button->mapTo(m_window.get(), button->rect().center())},
    };
    m_window->show();
    // Events sent through the window handle reach widgets only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void ClickDetectorTest::cleanup()
{
    m_clicks.reset();
    m_window.reset();
}

// "<press|release|click|double|stray> <left|right> <place>". A stray release is handed straight to the
// widget at the place, as one arrives whose press the widget never saw.
void ClickDetectorTest::act(const QString &step)
{
    const QStringList words = step.split(u' ');
    // Each step must be exactly three words and name a known place, or the row fails at once.
    QCOMPARE(words.size(), 3);
    QVERIFY2(m_places.contains(words[2]), qPrintable(step));
    // Any button word other than "left" means the right button.
    const Qt::MouseButton button = words[1] == QLatin1String("left") ? Qt::LeftButton : Qt::RightButton;
    const QPoint at = m_places[words[2]];
    QWindow *window = m_window->windowHandle();
    if (words[0] == QLatin1String("press"))
        QTest::mousePress(window, button, {}, at);
    else if (words[0] == QLatin1String("release"))
        QTest::mouseRelease(window, button, {}, at);
    else if (words[0] == QLatin1String("click"))
        QTest::mouseClick(window, button, {}, at);
    else if (words[0] == QLatin1String("double"))
        QTest::mouseDClick(window, button, {}, at);
    else {
        // `childAt` gives the deepest child under the point, which is the box itself for "in". The
        // release is sent straight to it in its own coordinates, bypassing the window, so no press
        // for it was ever seen.
        QWidget *widget = m_window->childAt(at);
        QTest::mouseRelease(widget, button, {}, widget->mapFrom(m_window.get(), at));
    }
}

void ClickDetectorTest::leftPressAndReleaseInsideMakeAClick_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("clicks");
    QTest::newRow("click") << QStringList{"click left in"} << 1;
    QTest::newRow("two clicks") << QStringList{"click left in", "click left in"} << 2;
    // QTest's double click is expected to count as two clicks.
    QTest::newRow("double click") << QStringList{"double left in"} << 2;
    QTest::newRow("right click") << QStringList{"click right in"} << 0;
    QTest::newRow("pressed inside, released outside") << QStringList{"press left in", "release left out"} << 0;
    QTest::newRow("pressed outside, released inside") << QStringList{"press left out", "release left in"} << 0;
    QTest::newRow("a release without its press") << QStringList{"stray left in"} << 0;
    // A right click between a left press and its release cancels the left click.
    QTest::newRow("a right press between") << QStringList{"press left in", "click right in", "release left in"} << 0;
    // A QLabel leaves mouse presses to its parent, so the box still sees them; a QPushButton takes
    // them, so the box never does.
    QTest::newRow("on a child that leaves the mouse") << QStringList{"click left label"} << 1;
    QTest::newRow("on a child that takes the mouse") << QStringList{"click left button"} << 0;
    QTest::newRow("from a child out of the box") << QStringList{"press left label", "release left out"} << 0;
}

void ClickDetectorTest::leftPressAndReleaseInsideMakeAClick()
{
    QFETCH(QStringList, steps);
    QFETCH(int, clicks);
    for (const QString &step : steps) {
        act(step);
        // A press alone must never emit; only the matching release may.
        if (step.startsWith(QLatin1String("press")))
            QCOMPARE(m_clicks->size(), 0);
    }
    QCOMPARE(m_clicks->size(), clicks);
}

QTEST_MAIN(ClickDetectorTest)
#include "clickdetector_test.moc"
