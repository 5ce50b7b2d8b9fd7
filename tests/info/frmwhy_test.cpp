// SPDX-License-Identifier: MIT
#include "ui/info/contact.h"
#include "ui/info/frmwhy.h"
#include "ui/info/infotexts.h"
#include "ui/info/showonce.h"

#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using kelvaro::ui::frmWhy;

// Each test gets a fresh why window over a visible owner from init; cleanup deletes the owner and
// checks that the window went with it.
class FrmWhyTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textHasFourParagraphsEndingInTheAddress();
    void opensOnceAndAnewAfterClosing();
    void keyClosesOnlyWhenItTypesACharacter_data();
    void keyClosesOnlyWhenItTypesACharacter();
    void textFromAnInputMethodCloses();
    void clickClosesOnTheTextAndFrameOnly_data();
    void clickClosesOnTheTextAndFrameOnly();

private:
    // False once the window is closed, and after it is deleted.
    bool isOpen() const { return m_why && m_why->isVisible(); }
    QWidget *m_owner = nullptr;
    QPointer<frmWhy> m_why;
};

void FrmWhyTest::init()
{
    m_owner = new QWidget;
    m_owner->show();
    kelvaro::ui::showOnce(m_why, m_owner);
    // Exposed is enough here; the test that needs the focus waits for activation itself.
    QVERIFY(QTest::qWaitForWindowExposed(m_why));
}

void FrmWhyTest::cleanup()
{
    delete m_owner;
    QVERIFY(!m_why);
}

void FrmWhyTest::textHasFourParagraphsEndingInTheAddress()
{
    const QString text = kelvaro::ui::whyText();
    // Paragraphs are separated by CR LF.
    const QStringList paragraphs = text.split(QStringLiteral("\r\n"));
    QCOMPARE(paragraphs.size(), 4);
    // Exactly three of each, so no lone CR or LF appears beside the three separators.
    QCOMPARE(text.count(QLatin1Char('\n')), 3);
    QCOMPARE(text.count(QLatin1Char('\r')), 3);
    // Every paragraph starts with exactly three spaces: the fourth character must not be one.
    for (const QString &paragraph : paragraphs)
        QVERIFY2(paragraph.startsWith(QStringLiteral("   ")) && paragraph[3] != QLatin1Char(' '),
                 qPrintable(paragraph));
    QVERIFY(paragraphs[1].contains(QStringLiteral("这个Kelvaro的原因了")));
    // The last paragraph ends with the author's address after a single space.
    QVERIFY(text.endsWith(QStringLiteral("就发个mail给我吧 ") + kelvaro::ui::kAuthorEmail));

    const auto *text1 = m_why->findChild<QTextEdit *>(QStringLiteral("Text1"));
    QVERIFY(text1);
    // The box shows the paragraphs joined by bare LF, with the CRs gone.
    QCOMPARE(text1->toPlainText(), paragraphs.join(QLatin1Char('\n')));
    // The whole text fits its box in the Song font: the box has no scroll bars.
    QVERIFY(text1->document()->size().height() <= text1->viewport()->height());
}

void FrmWhyTest::opensOnceAndAnewAfterClosing()
{
    QCOMPARE(m_why->parentWidget(), m_owner);
    // Owned by the owner, yet its own frameless top-level window.
    QVERIFY(m_why->isWindow());
    QVERIFY(m_why->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(QTest::qWaitForWindowActive(m_why));
    // The focus starts on Command1.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));

    // A second opening only raises the window: the text is not built again.
    auto *text1 = m_why->findChild<QTextEdit *>(QStringLiteral("Text1"));
    // A marker in the text shows whether a later opening builds the text again.
    text1->setPlainText(QStringLiteral("marker"));
    frmWhy *first = m_why;
    kelvaro::ui::showOnce(m_why, m_owner);
    QCOMPARE(m_why.data(), first);
    // Still only one window under the owner.
    QCOMPARE(m_owner->findChildren<frmWhy *>().size(), 1);
    QCOMPARE(text1->toPlainText(), QStringLiteral("marker"));

    m_why->close();
    // The window is deleted only after control returns to the event loop, so the check retries.
    QTRY_VERIFY(!m_why);
    kelvaro::ui::showOnce(m_why, m_owner);
    // Once the old window is gone, opening builds a new one with the full text again.
    QVERIFY(m_why && m_why.data() != first);
    QVERIFY(m_why->findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText().endsWith(kelvaro::ui::kAuthorEmail));
}

void FrmWhyTest::keyClosesOnlyWhenItTypesACharacter_data()
{
    // target is the widget the key goes to: Command1, which has the focus, or the text box.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    const QString focus = QStringLiteral("Command1");
    const QString text = QStringLiteral("Text1");
    // Keys that type a character close, as do Esc, Backspace and Enter; arrows, F1 and bare
    // modifiers do not.
    QTest::newRow("letter") << focus << int(Qt::Key_A) << true;
    QTest::newRow("digit") << focus << int(Qt::Key_5) << true;
    QTest::newRow("space") << focus << int(Qt::Key_Space) << true;
    QTest::newRow("Esc") << focus << int(Qt::Key_Escape) << true;
    QTest::newRow("Backspace") << focus << int(Qt::Key_Backspace) << true;
    QTest::newRow("Enter") << focus << int(Qt::Key_Return) << true;
    QTest::newRow("letter in the text") << text << int(Qt::Key_A) << true;
    QTest::newRow("left arrow") << focus << int(Qt::Key_Left) << false;
    QTest::newRow("down arrow in the text") << text << int(Qt::Key_Down) << false;
    QTest::newRow("F1") << focus << int(Qt::Key_F1) << false;
    QTest::newRow("Shift") << focus << int(Qt::Key_Shift) << false;
    QTest::newRow("Ctrl") << focus << int(Qt::Key_Control) << false;
    QTest::newRow("Alt") << focus << int(Qt::Key_Alt) << false;
}

void FrmWhyTest::keyClosesOnlyWhenItTypesACharacter()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(bool, closes);
    auto *widget = m_why->findChild<QWidget *>(target);
    QVERIFY(widget);
    const QString before = m_why->findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText();
    QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(isOpen(), !closes);
    if (!closes)
        QCOMPARE(m_why->findChild<QTextEdit *>(QStringLiteral("Text1"))->toPlainText(), before);
}

void FrmWhyTest::textFromAnInputMethodCloses()
{
    // A right click gives the text the focus, and there an input method types through commits.
    auto *text1 = m_why->findChild<QTextEdit *>(QStringLiteral("Text1"));
    text1->setFocus();
    const QString before = text1->toPlainText();
    // Preedit text is still being composed and types nothing, so the window stays open.
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QApplication::sendEvent(text1, &preedit);
    QVERIFY(isOpen());
    QInputMethodEvent commit;
    // Only the commit types a character, and that closes the window.
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(text1, &commit);
    QVERIFY(!isOpen());
    // The committed character never reaches the text.
    QCOMPARE(text1->toPlainText(), before);
}

void FrmWhyTest::clickClosesOnTheTextAndFrameOnly_data()
{
    // place names a point from the table in the test; closes tells whether a click there closes
    // the window.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("closes");
    QTest::newRow("text") << "text" << true;
    QTest::newRow("frame border") << "frame border" << true;
    QTest::newRow("frame inside, beside the text") << "frame inside" << true;
    QTest::newRow("left margin") << "left margin" << false;
    QTest::newRow("right margin") << "right margin" << false;
    QTest::newRow("bottom margin") << "bottom margin" << false;
}

void FrmWhyTest::clickClosesOnTheTextAndFrameOnly()
{
    QFETCH(QString, place);
    QFETCH(bool, closes);
    const auto *frame = m_why->findChild<QWidget *>(QStringLiteral("Frame1"));
    // The frame's rectangle in the window's coordinates.
    const QRect f(frame->mapTo(m_why, QPoint()), frame->size());
    // At the frame's middle height: its left edge, 3 pixels inside it, 4 pixels outside left and
    // right, and 2 pixels below its bottom; the text point is 40,40 into the text box.
    const QHash<QString, QPoint> points = {
        {"text", m_why->findChild<QWidget *>(QStringLiteral("Text1"))->mapTo(m_why, QPoint(40, 40))},
        {"frame border", QPoint(f.left(), f.center().y())},
        {"frame inside", QPoint(f.left() + 3, f.center().y())},
        {"left margin", QPoint(f.left() - 4, f.center().y())},
        {"right margin", QPoint(f.right() + 4, f.center().y())},
        {"bottom margin", QPoint(f.center().x(), f.bottom() + 2)},
    };
    // Each point must lie inside the window, or the click would miss the window altogether.
    QVERIFY(m_why->rect().contains(points[place]));
    // Through the window, so the click lands on whatever lies at the point.
    QTest::mouseClick(m_why->windowHandle(), Qt::LeftButton, {}, points[place]);
    QCOMPARE(isOpen(), !closes);
}

QTEST_MAIN(FrmWhyTest)
#include "frmwhy_test.moc"
