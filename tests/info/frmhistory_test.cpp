// SPDX-License-Identifier: MIT
#include "tests/info/songlinesfit.h"
#include "ui/common/look.h"
#include "ui/info/frmhistory.h"
#include "ui/info/showonce.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

using kelvaro::ui::frmHistory;
using kelvaro::ui::twips;

// Each test gets a fresh history window over a visible owner from init; cleanup deletes the owner,
// which must take the window with it.
class FrmHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsWithTheEntriesBelowTheFrame();
    void entriesRiseToTheirPlacesAndTheTimerStops();
    void secondOpeningLeavesTheAnimationAlone();
    void keyOrClickClosesAndNoTickFollows_data();
    void keyOrClickClosesAndNoTickFollows();

private:
    // False once the window is closed, both before and after it is deleted.
    bool isOpen() const { return m_history && m_history->isVisible(); }
    // The entry labels are named Txt(0) to Txt(4).
    QLabel *box(int index) const { return m_history->findChild<QLabel *>(QStringLiteral("Txt(%1)").arg(index)); }
    // The timer named Timer1 drives the rising entries.
    QTimer *timer() const { return m_history->findChild<QTimer *>(QStringLiteral("Timer1")); }

    QWidget *m_owner = nullptr;
    QPointer<frmHistory> m_history;
};

void FrmHistoryTest::init()
{
    m_owner = new QWidget;
    m_owner->show();
    kelvaro::ui::showOnce(m_history, m_owner);
    // Exposed, not active: these tests send keys and clicks straight to the window.
    QVERIFY(QTest::qWaitForWindowExposed(m_history));
}

void FrmHistoryTest::cleanup()
{
    delete m_owner;
    QVERIFY(!m_history);
}

void FrmHistoryTest::startsWithTheEntriesBelowTheFrame()
{
    QVERIFY(timer()->isActive());
    // One tick every 30 ms.
    QCOMPARE(timer()->interval(), 30);
    // Five entry labels; the last two hold no text.
    const QStringList texts = {
        QStringLiteral("0.8版： 有了基本的功能，但很容易在进行文件操作时出错，只有一个是否加数字设置内容"),
        QStringLiteral("0.9版： 丰富了出错的处理，应该不会经常出错了，加了可以选择一部分文件进行转换的功能"),
        QStringLiteral("1.0版： 界面美化了一下，并交付https://kelvaro.example.org/予以发布"),
        QString(),
        QString(),
    };
    const auto *frame = m_history->findChild<QWidget *>(QStringLiteral("Frame1"));
    // The frame is no taller than twips(4000), so entries starting at that top lie at or below its
    // bottom edge.
    QVERIFY(twips(4000) >= frame->height());
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(box(i)->text(), texts[i]);
        // The whole entry fits its box in the Song font.
        QVERIFY(kelvaro::testing::linesFit(box(i)));
        QCOMPARE(box(i)->parentWidget(), frame);
        if (i > 0) // the first entry may have begun to rise already
            QCOMPARE(box(i)->y(), twips(4000));
    }
}

void FrmHistoryTest::entriesRiseToTheirPlacesAndTheTimerStops()
{
    // The animation lasts 65 ticks, about two seconds at 30 ms; the 10 s limit leaves room for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), 10000);
    // Final tops in twips: the three entries with text rest at their stops, and the two empty ones
    // never leave 4000.
    const int tops[] = {472, 1060, 1600, 4000, 4000};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(box(i)->y(), twips(tops[i]));
    QVERIFY(m_history->isVisible());
}

void FrmHistoryTest::secondOpeningLeavesTheAnimationAlone()
{
    // Waits until the first entry is midway up, so a restart by the second opening would show.
    QTRY_VERIFY(box(0)->y() < twips(3000));
    const frmHistory *first = m_history;
    kelvaro::ui::showOnce(m_history, m_owner);
    // The second opening reuses the same window, with the first entry still high and the timer
    // still running.
    QCOMPARE(m_history.data(), first);
    QVERIFY(box(0)->y() < twips(3000));
    QVERIFY(timer()->isActive());
}

void FrmHistoryTest::keyOrClickClosesAndNoTickFollows_data()
{
    // how is "key", "margin", or the object name of the child to click; afterAnimation first waits
    // for the timer to stop.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("afterAnimation");
    QTest::newRow("letter, moving") << "key" << false;
    QTest::newRow("letter, still") << "key" << true;
    QTest::newRow("margin, moving") << "margin" << false;
    QTest::newRow("frame, moving") << "Frame1" << false;
    QTest::newRow("risen entry, still") << "Txt(1)" << true;
}

void FrmHistoryTest::keyOrClickClosesAndNoTickFollows()
{
    QFETCH(QString, how);
    QFETCH(bool, afterAnimation);
    if (afterAnimation)
        QTRY_VERIFY_WITH_TIMEOUT(!timer()->isActive(), 10000);

    // A QPointer, so the check below still works if the timer is already deleted.
    QPointer<QTimer> ticker = timer();
    if (how == QLatin1String("key")) {
        QTest::keyClick(m_history->focusWidget(), Qt::Key_Q);
    } else {
        const auto *frame = m_history->findChild<QWidget *>(QStringLiteral("Frame1"));
        // The margin point lies 3 pixels left of the frame at half its height; otherwise it is
        // 20,10 inside the named child, both in window coordinates.
        const QPoint point = how == QLatin1String("margin")
                                 ? frame->mapTo(m_history, QPoint(-3, frame->height() / 2))
                                 : m_history->findChild<QWidget *>(how)->mapTo(m_history, QPoint(20, 10));
        // Through the window, so the click lands on whatever child lies at the point.
        QTest::mouseClick(m_history->windowHandle(), Qt::LeftButton, {}, point);
    }
    // Closing must happen at once, without waiting for the event loop.
    QVERIFY(!isOpen());
    QVERIFY2(!ticker || !ticker->isActive(), "no tick may run between closing and deletion");
}

QTEST_MAIN(FrmHistoryTest)
#include "frmhistory_test.moc"
