// SPDX-License-Identifier: MIT
#include "tests/info/songlinesfit.h"
#include "ui/common/look.h"
#include "ui/common/messagebox.h"
#include "ui/info/contact.h"
#include "ui/info/desktop.h"
#include "ui/info/frmabout.h"
#include "ui/info/showonce.h"

#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QUrl>

using namespace kelvaro::ui;

namespace {

// Whether `label` shows its whole text: no line is cut by an edge of the area inside its margin, which
// would ink that area's first or last row.
bool showsWholeText(QLabel *label)
{
    // Renders the label and its children onto a white image the size of the label, so any pixel
    // darker than that background is ink.
    QImage image(label->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The checked area is the contents rectangle shrunk by the label's margin on all four sides.
    const QRect area =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    // Only the top and bottom rows of that area are scanned: a pixel with a gray level below 192
    // on either row means a line of text crosses that edge.
    for (int x = area.left(); x <= area.right(); ++x) {
        if (qGray(image.pixel(x, area.top())) < 192 || qGray(image.pixel(x, area.bottom())) < 192)
            return false;
    }
    return true;
}

} // namespace

// Each test gets a fresh about box from init, opened over a visible owner with the desktop's URL
// opener and message box replaced by recorders; cleanup deletes it through the owner and restores
// both hooks and the PATH.
class FrmAboutTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsNameVersionAndAddress_data();
    void showsNameVersionAndAddress();
    void isAFixedOwnedBoxWithPictures();
    void keysActOnTheFocusedButton_data();
    void keysActOnTheFocusedButton();
    void mailAndWebsiteGoToTheDesktopAndTheBoxStaysOpen();
    void systemInformationWithoutAViewerShowsTheMessage();
    void systemInformationStartsAViewerFoundOnThePath();

private:
    // Finds a descendant of the box by object name, giving null when no child of type T has that
    // name.
    template <class T = QWidget> T *control(const QString &name) const { return m_about->findChild<T *>(name); }

    QWidget *m_owner = nullptr;
    // Becomes null once the box is destroyed, which is how tests see that it closed.
    QPointer<frmAbout> m_about;
    QTemporaryDir m_emptyFolder; // the PATH: the desktop has no viewer unless a test puts one there
    // Restored in cleanup, so each PATH change lasts for one test only.
    QByteArray m_savedPath;
    // Every URL handed to the desktop, in order, duplicates kept.
    QList<QUrl> m_opened;
    // Each message shown, as its text, title and buttons joined by '|'.
    QStringList m_messages;
};

void FrmAboutTest::init()
{
    m_savedPath = qgetenv("PATH");
    // The PATH then names only the empty folder, so no system information viewer can be found.
    qputenv("PATH", QFile::encodeName(m_emptyFolder.path()));
    m_opened.clear();
    m_messages.clear();
    // The hooks are set before the box opens, so anything it does while opening is recorded too.
    setUrlOpener([this](const QUrl &url) {
        m_opened << url;
        return false; // a desktop that cannot take it: the box must not mind
    });
    // Any buttons value other than Ok is recorded as "OkCancel".
    setMessageBoxHandler([this](QWidget *, const QString &text, const QString &title, MessageButtons buttons) {
        m_messages << QStringList{text, title, buttons == MessageButtons::Ok ? "Ok" : "OkCancel"}.join('|');
        return true;
    });
    m_owner = new QWidget;
    m_owner->show();
    // Fills m_about with the box, owned by m_owner.
    showOnce(m_about, m_owner);
    // The keyboard tests need the box active, with the focus on cmdOK.
    QVERIFY(QTest::qWaitForWindowActive(m_about));
}

void FrmAboutTest::cleanup()
{
    delete m_owner;
    // The box is a child of the owner, so deleting the owner must have destroyed it.
    QVERIFY(!m_about);
    // Empty hooks, so nothing calls the lambdas that capture this test object after the test.
    setUrlOpener({});
    setMessageBoxHandler({});
    qputenv("PATH", m_savedPath);
}

void FrmAboutTest::showsNameVersionAndAddress_data()
{
    // One row per control: its object name and the exact text it shows; "&S" marks the access key
    // Alt+S.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("lblTitle") << "lblTitle"
                              << "Kelvaro";
    QTest::newRow("lblVersion") << "lblVersion"
                                << "版本 1.0";
    QTest::newRow("lblDescription") << "lblDescription"
                                    << "   如果你觉得这个程序有用，或要报告Bug，请给我发个mail:";
    QTest::newRow("Command1") << "Command1"
                              << "kelvaro@example.org";
    QTest::newRow("cmdOK") << "cmdOK"
                           << "确定";
    QTest::newRow("cmdSysInfo") << "cmdSysInfo"
                                << "系统信息(&S)...";
}

void FrmAboutTest::showsNameVersionAndAddress()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // The window title is checked on every row.
    QCOMPARE(m_about->windowTitle(), QStringLiteral("关于 Kelvaro"));
    QWidget *widget = control(name);
    QVERIFY(widget);
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        // The multi-line description is checked against the Song font's line placement; the other
        // labels only need no line cut at their top or bottom edge.
        QVERIFY(name == QStringLiteral("lblDescription") ? kelvaro::testing::linesFit(label) : showsWholeText(label));
    } else
        QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text);
}

void FrmAboutTest::isAFixedOwnedBoxWithPictures()
{
    QCOMPARE(m_about->parentWidget(), m_owner);
    // Closing deletes the box, which nulls m_about.
    QVERIFY(m_about->testAttribute(Qt::WA_DeleteOnClose));
    const Qt::WindowFlags flags = m_about->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes keep the box at one size.
    QCOMPARE(m_about->minimumSize(), m_about->maximumSize());
    QVERIFY(!m_about->windowIcon().isNull());

    QCOMPARE(control<QLabel>("picIcon")->pixmap().size(), QSize(32, 32));
    // The icon sits twips(240) from the left and the top, at its pixmap's own 32 by 32 pixels.
    QCOMPARE(control<QLabel>("picIcon")->geometry(), QRect(twips(240), twips(240), 32, 32));
    // Drawn at the box's own shape, so it is never stretched unevenly.
    QCOMPARE(control<QLabel>("Image1")->pixmap().deviceIndependentSize().toSize(), control("Image1")->size());
    QCOMPARE(control("Image1")->geometry(), twipsRect(3240, 0, 2445, 1200));
    // Both clickable controls share a bitmap cursor whose hot spot lies 5 pixels right of its
    // top-left corner.
    for (const char *name : {"Command1", "Image1"}) {
        const QCursor cursor = control(name)->cursor();
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    }
}

void FrmAboutTest::keysActOnTheFocusedButton_data()
{
    // tabs counts Tab presses from cmdOK, which has the focus on opening; key is then pressed on
    // whatever has the focus; the other columns give the expected outcome.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("mails");
    QTest::addColumn<int>("messages");
    QTest::newRow("Enter on OK") << 0 << int(Qt::Key_Return) << true << 0 << 0;
    QTest::newRow("Esc") << 0 << int(Qt::Key_Escape) << true << 0 << 0;
    // The tab order runs cmdOK, cmdSysInfo, Command1; with the PATH empty, system information
    // shows one message instead of starting a viewer.
    QTest::newRow("Enter on system information") << 1 << int(Qt::Key_Return) << false << 0 << 1;
    QTest::newRow("Enter on the address") << 2 << int(Qt::Key_Return) << false << 1 << 0;
    // Esc closes the box whichever button has the focus.
    QTest::newRow("Esc on the address") << 2 << int(Qt::Key_Escape) << true << 0 << 0;
}

void FrmAboutTest::keysActOnTheFocusedButton()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(int, mails);
    QFETCH(int, messages);
    QCOMPARE(QApplication::focusWidget(), control("cmdOK"));
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Deletion follows the key later, so the check retries until the box is gone; rows that keep
    // it open pass at once.
    QTRY_COMPARE(m_about.isNull(), closes);
    QCOMPARE(m_opened.size(), mails);
    QCOMPARE(m_messages.size(), messages);
}

void FrmAboutTest::mailAndWebsiteGoToTheDesktopAndTheBoxStaysOpen()
{
    QTest::mouseClick(control("Command1"), Qt::LeftButton);
    // Each click opens the address again: two clicks give two identical mailto URLs.
    QTest::mouseClick(control("Command1"), Qt::LeftButton);
    QTest::mouseClick(control("Image1"), Qt::LeftButton);
    const QList<QUrl> expected = {QUrl("mailto:kelvaro@example.org"), QUrl("mailto:kelvaro@example.org"),
                                  QUrl("https://kelvaro.example.org/")};
    QCOMPARE(m_opened, expected);
    // The box stays open even though the opener reported failure.
    QVERIFY(m_about->isVisible());
}

void FrmAboutTest::systemInformationWithoutAViewerShowsTheMessage()
{
    QTest::mouseClick(control("cmdSysInfo"), Qt::LeftButton);
    // The access key clicks the button a moment later, as a mouse click would look.
    QTest::keyClick(m_about->windowHandle(), Qt::Key_S, Qt::AltModifier);
    const QString message = QStringLiteral("此时系统信息不可用|Kelvaro|Ok");
    // Both clicks show the same message, titled Kelvaro with only an OK button.
    QTRY_COMPARE(m_messages, QStringList({message, message}));
    QVERIFY(m_about->isVisible());
}

void FrmAboutTest::systemInformationStartsAViewerFoundOnThePath()
{
    QTemporaryDir folder;
    qputenv("PATH", QFile::encodeName(folder.path()));
    // A shell script named kinfocenter in a fresh folder that becomes the whole PATH.
    QFile viewer(folder.filePath(QStringLiteral("kinfocenter")));
    QVERIFY(viewer.open(QIODevice::WriteOnly));
    // "$0" is the script's own path, so running it creates a file with ".ran" appended, which
    // proves it ran.
    viewer.write("#!/bin/sh\n: > \"$0.ran\"\n");
    viewer.close();
    // Only the owner may read, write and run it; the execute bit is what lets it start.
    viewer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QTest::mouseClick(control("cmdSysInfo"), Qt::LeftButton);
    // The viewer runs detached, so the check retries until its file appears.
    QTRY_VERIFY(QFile::exists(viewer.fileName() + QStringLiteral(".ran")));
    // A viewer that started leaves no message.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_about->isVisible());
}

QTEST_MAIN(FrmAboutTest)
#include "frmabout_test.moc"
