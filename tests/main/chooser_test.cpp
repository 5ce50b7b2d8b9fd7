// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "tests/main/windowtesting.h"
#include "tests/support/mp3file.h"
#include "ui/main/chooserrules.h"
#include "ui/main/dirlistmodel.h"
#include "ui/main/displaytext.h"
#include "ui/main/form1.h"
#include "ui/main/pathlabel.h"
#include "ui/main/workpathdialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

using namespace kelvaro::testing;
using kelvaro::ui::WorkPathDialog;

namespace {

// Shown text of the dialog's Label1; the dialog must have such a QLabel, since findChild gives
// null otherwise.
QString labelOf(const QWidget *dialog)
{
    return dialog->findChild<QLabel *>("Label1")->text();
}

// Row of Dir1 whose shown text is name, or -1 when no row has it; -1 makes the index in
// doubleClickFolder invalid, so its check fails.
int dirRow(const QWidget *dialog, const QString &name)
{
    const QStringList rows = rowTexts(dialog->findChild<QListView *>("Dir1"));
    return int(rows.indexOf(name));
}

void doubleClickFolder(QWidget *dialog, const QString &name)
{
    auto *dir = dialog->findChild<QListView *>("Dir1");
    const QModelIndex index = dir->model()->index(dirRow(dialog, name), 0);
    QVERIFY2(index.isValid(), qPrintable(name));
    // Scrolled into view first so the row's visualRect lies inside the viewport and the clicks
    // land on it.
    dir->scrollTo(index);
    // A widget double click in Qt Test is the second press alone.
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualRect(index).center());
    QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, dir->visualRect(index).center());
}

// Esc is sent to Dir1 rather than to the dialog itself, as if the list held the focus.
void pressEsc(QWidget *dialog)
{
    QTest::keyClick(dialog->findChild<QListView *>("Dir1"), Qt::Key_Escape);
}

} // namespace

class ChooserTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test mode points QStandardPaths at test locations, so what is written here stays away
    // from the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void loadsOnTheFolderHandedIn();
    void missingFolderOpensTheHomeFolder();
    void tabFollowsTheLayout();
    void onlyOpeningAFolderMovesIt();
    void closes_data();
    void closes();
    void mainWindowTakesTheChoice_data();
    void mainWindowTakesTheChoice();
    void markupLikeNamesShowAsNamed();
    void longFolderShowsItsEnd();
    void listsFoldersWhateverTheirNames();
    void gbkAlbumRoundTrip();

private:
    // Both give the path of name inside the test folder: folder as a QString to compare with
    // labels, path as bytes to hand to the dialog.
    QString folder(const char *name) const { return QString::fromStdString(m_root->file(name)); }
    std::string path(const char *name) const { return m_root->file(name); }

    // Made fresh by init for each test; cleanup drops the test folder before the sandbox.
    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<TempDir> m_root;
    // The file system every WorkPathDialog in this test is built on.
    kelvaro::engine::PosixFileSystem m_fs;
};

void ChooserTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_root = std::make_unique<TempDir>();
    // other holds a plain subfolder and a hidden one, so a listing that shows inner but not
    // .hidden proves hidden folders are left out.
    for (const char *name : {"album", "other", "other/inner", "other/.hidden"})
        std::filesystem::create_directory(m_root->file(name));
    m_root->write("album/01.mp3", mp3WithTag(titleField(gbk("甜蜜蜜"))));
    m_root->write("album/02.mp3", mp3WithTag(titleField(gbk("小城故事"))));
    m_root->write("other/05.mp3", mp3WithTag(titleField(gbk("在水一方"))));
}

void ChooserTest::cleanup()
{
    m_root.reset();
    m_sandbox.reset();
}

void ChooserTest::loadsOnTheFolderHandedIn()
{
    // Handed in with a trailing slash, which PathIn keeps and the label does not.
    WorkPathDialog dialog(m_fs, path("other") + "/");
    QCOMPARE(dialog.objectName(), QStringLiteral("选择路径"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.PathIn, path("other") + "/");
    QCOMPARE(labelOf(&dialog), folder("other"));
    QCOMPARE(dialog.findChild<QLabel *>("Label1")->palette().color(QPalette::WindowText), QColor(0, 0, 0xC0));

    auto *dir = dialog.findChild<QListView *>("Dir1");
    const QStringList rows = rowTexts(dir);
    // Rows before the current folder are its ancestors from / down; the current row is other
    // itself, and after it come its visible subfolders, here only inner.
    const int current = kelvaro::ui::currentDirRow(path("other"));
    QCOMPARE(rows.first(), QStringLiteral("/"));
    QCOMPARE(rows.mid(current), (QStringList{"other", "inner"}));
    QCOMPARE(dir->currentIndex().row(), current);

    auto *drive = dialog.findChild<QComboBox *>("Drive1");
    std::vector<std::string> drives;
    for (int i = 0; i < drive->count(); ++i)
        drives.push_back(drive->itemText(i).toStdString());
    QVERIFY(std::find(drives.begin(), drives.end(), "/") != drives.end());
    // The combo starts on the entry that driveOf picks for the folder among the listed entries,
    // and / must be one of them.
    QCOMPARE(drive->currentText().toStdString(), kelvaro::ui::driveOf(path("other"), drives));

    // Focus starts on 取 消.
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Command2"));
}

// From 取 消, where the focus starts, Tab goes on top to bottom and left to right, and Shift+Tab back.
void ChooserTest::tabFollowsTheLayout()
{
    WorkPathDialog dialog(m_fs, path("other"));
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Four Tab presses from Command2 visit each other control and come back to it; the four after
    // the start must be in reading order.
    const QStringList forward = focusCycle(Qt::Key_Tab, 4);
    QCOMPARE(forward, (QStringList{"Command2", "Drive1", "Dir1", "Command1", "Command2"}));
    QCOMPARE(inReadingOrder(&dialog, forward.mid(1)), forward.mid(1));
    QStringList backward = focusCycle(Qt::Key_Backtab, 4);
    // Shift+Tab walks the same cycle backwards, so the reversed list must equal the forward one.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, forward);
    // Moving the focus opens no folder.
    QCOMPARE(labelOf(&dialog), folder("other"));
}

void ChooserTest::missingFolderOpensTheHomeFolder()
{
    // gone is never created, so the dialog falls back to the sandbox's home folder in PathIn, the
    // label and dirPath alike.
    WorkPathDialog dialog(m_fs, path("gone"));
    QCOMPARE(QString::fromStdString(dialog.PathIn), m_sandbox->home());
    QCOMPARE(labelOf(&dialog), m_sandbox->home());
    QCOMPARE(QString::fromStdString(dialog.dirPath()), m_sandbox->home());
}

void ChooserTest::onlyOpeningAFolderMovesIt()
{
    WorkPathDialog dialog(m_fs, path("other"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *dir = dialog.findChild<QListView *>("Dir1");

    const QModelIndex inner = dir->model()->index(dirRow(&dialog, "inner"), 0);
    // A single click only makes inner current; the label still shows other.
    QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, dir->visualRect(inner).center());
    QCOMPARE(dir->currentIndex(), inner);
    QCOMPARE(labelOf(&dialog), folder("other"));

    // Return opens the current row, and double clicking an ancestor row, here other, goes back up.
    QTest::keyClick(dir, Qt::Key_Return);
    QCOMPARE(labelOf(&dialog), folder("other/inner"));
    doubleClickFolder(&dialog, QStringLiteral("other"));
    QCOMPARE(labelOf(&dialog), folder("other"));
    doubleClickFolder(&dialog, QStringLiteral("inner"));
    QCOMPARE(labelOf(&dialog), folder("other/inner"));
    // inner has no subfolders, so once it is open its own row is the last.
    QVERIFY(rowTexts(dir).endsWith(QStringLiteral("inner")));
}

// An empty result means PathIn ends empty, as after Cancel or Esc; OK gives the open folder
// without a trailing slash, while a close by the window system leaves PathIn as handed in, or the
// home folder when that folder is missing.
void ChooserTest::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pathIn"); // what the dialog is handed; relative to the test folder
    QTest::addColumn<QString>("result"); // "<home>" stands for the home folder
    QTest::newRow("OK") << "ok"
                        << "other/"
                        << "other";
    QTest::newRow("OK after opening a folder") << "open inner, ok"
                                               << "other"
                                               << "other/inner";
    QTest::newRow("Cancel") << "cancel"
                            << "other"
                            << "";
    QTest::newRow("Esc") << "esc"
                         << "other"
                         << "";
    QTest::newRow("Enter on 确 定") << "enter ok"
                                    << "other"
                                    << "other";
    QTest::newRow("Enter on 取 消") << "enter cancel"
                                    << "other"
                                    << "";
    QTest::newRow("window system") << "close"
                                   << "other/"
                                   << "other/";
    QTest::newRow("window system, missing folder") << "close"
                                                   << "gone"
                                                   << "<home>";
}

void ChooserTest::closes()
{
    QFETCH(QString, how);
    QFETCH(QString, pathIn);
    QFETCH(QString, result);

    // pathIn goes back to bytes through UTF-8 before it is joined to the test folder.
    WorkPathDialog dialog(m_fs, path(pathIn.toUtf8().constData()));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how.startsWith(QStringLiteral("open inner")))
        doubleClickFolder(&dialog, QStringLiteral("inner"));
    // Tested before the ok branch: "enter ok" also ends in ok but must be pressed with Return, not
    // clicked.
    if (how.startsWith(QStringLiteral("enter"))) {
        // No button is the default: Enter elsewhere leaves the dialog open.
        QTest::keyClick(dialog.findChild<QComboBox *>("Drive1"), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        // Return on the focused button presses it.
        QTest::keyClick(dialog.findChild<QPushButton *>(how.endsWith("ok") ? "Command1" : "Command2"), Qt::Key_Return);
    } else if (how.endsWith(QStringLiteral("ok")))
        QTest::mouseClick(dialog.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    else if (how == QStringLiteral("cancel"))
        QTest::mouseClick(dialog.findChild<QPushButton *>("Command2"), Qt::LeftButton);
    else if (how == QStringLiteral("esc"))
        pressEsc(&dialog);
    else
        dialog.close();

    // Every way of closing must hide the dialog.
    QVERIFY(!dialog.isVisible());
    // Maps the row's result: empty to an empty path, <home> to the sandbox's home, anything else
    // to that folder under the test folder.
    const QString want = result.isEmpty()                     ? QString()
                         : result == QStringLiteral("<home>") ? m_sandbox->home()
                                                              : folder(result.toUtf8().constData());
    QCOMPARE(QString::fromStdString(dialog.PathIn), want);
}

// A missing work folder kept by Cancel stays missing and scans no rows; OK on it moves to the home
// folder, which lists none either.
void ChooserTest::mainWindowTakesTheChoice_data()
{
    QTest::addColumn<QString>("workFolder"); // relative to the test folder
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("after"); // "<home>" stands for the home folder
    QTest::addColumn<int>("rows");      // rows of List1 after the rescan

    QTest::newRow("OK on another folder") << "album"
                                          << "open other, ok"
                                          << "other" << 1;
    QTest::newRow("Cancel") << "album"
                            << "cancel"
                            << "album" << 2;
    QTest::newRow("Esc") << "album"
                         << "esc"
                         << "album" << 2;
    QTest::newRow("missing folder, Cancel") << "gone"
                                            << "cancel"
                                            << "gone" << 0;
    QTest::newRow("missing folder, OK") << "gone"
                                        << "ok"
                                        << "<home>" << 0;
}

void ChooserTest::mainWindowTakesTheChoice()
{
    QFETCH(QString, workFolder);
    QFETCH(QString, how);
    QFETCH(QString, after);
    QFETCH(int, rows);

    // Stored before form1 is built, so the window starts on this work folder.
    m_sandbox->store(QStringLiteral("lastpath"), folder(workFolder.toUtf8().constData()));
    // Collects in shown each message box the window raises, for the counts below.
    const BoxAnswerer boxes(true);
    kelvaro::ui::form1 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A missing work folder is told at start-up, and not again when the chooser leaves it so.
    QTRY_COMPARE(boxes.shown.size(), workFolder == QStringLiteral("gone") ? 1 : 0);
    auto *List1 = window.findChild<QListView *>("List1");
    // Selecting a row first gives meaning to the later check that the rescan leaves nothing
    // selected.
    if (List1->model()->rowCount() > 0)
        clickRow(List1, 0);

    // Something else in the store, so the test sees the chooser write "lastpath", after Cancel too.
    m_sandbox->store(QStringLiteral("lastpath"), QStringLiteral("/elsewhere"));
    QPoint opened;
    // ModalDriver runs this on the chooser once it is open and counts the runs in handled; opened
    // records where the dialog stood.
    const ModalDriver driver({[&](QWidget *dialog) {
        opened = dialog->pos();
        QCOMPARE(dialog->objectName(), QStringLiteral("选择路径"));
        if (how.startsWith(QStringLiteral("open other"))) {
            // From album, the row named after the test folder is its parent; opening it, then
            // other, reaches the second folder.
            doubleClickFolder(dialog, QFileInfo(QString::fromStdString(m_root->path())).fileName());
            doubleClickFolder(dialog, QStringLiteral("other"));
        }
        if (how.endsWith(QStringLiteral("ok")))
            QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
        else if (how == QStringLiteral("cancel"))
            QTest::mouseClick(dialog->findChild<QPushButton *>("Command2"), Qt::LeftButton);
        else
            pressEsc(dialog);
    }});
    // Clicking the work_path label is what opens the chooser.
    QTest::mouseClick(window.findChild<QLabel *>("work_path"), Qt::LeftButton);
    QCOMPARE(driver.handled, 1);
    QVERIFY(!driver.timedOut);

    // Over the label, one label height below the window's outer top edge plus the label's top.
    QCOMPARE(opened, window.frameGeometry().topLeft() + QPoint(72, 16 + 17));
    const QString want = after == QStringLiteral("<home>") ? m_sandbox->home() : folder(after.toUtf8().constData());
    QCOMPARE(window.findChild<QLabel *>("work_path")->text(), want);
    // Written back even after Cancel or Esc, over the /elsewhere stored above.
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")), want);
    QCOMPARE(List1->model()->rowCount(), rows);
    QVERIFY(List1->selectionModel()->selectedRows().isEmpty());
    // The chooser writes no other setting.
    QVERIFY(!m_sandbox->stored(QStringLiteral("addnumber")));
    QVERIFY(!m_sandbox->stored(QStringLiteral("id3v2")));
    QCOMPARE(boxes.shown.size(), workFolder == QStringLiteral("gone") ? 1 : 0);
}

void ChooserTest::markupLikeNamesShowAsNamed()
{
    // A folder named like a tag, which rich text would turn into a bold "live".
    std::filesystem::create_directory(m_root->file("<b>live"));
    const QString named = folder("<b>live");

    m_sandbox->store(QStringLiteral("lastpath"), named);
    kelvaro::ui::form1 window;
    // Plain text keeps the <b> shown as typed, in the main window as in the chooser.
    QCOMPARE(window.findChild<QLabel *>("work_path")->textFormat(), Qt::PlainText);
    QCOMPARE(window.findChild<QLabel *>("work_path")->text(), named);

    WorkPathDialog dialog(m_fs, path("<b>live"));
    auto *label = dialog.findChild<QLabel *>("Label1");
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), named);
    auto *dir = dialog.findChild<QListView *>("Dir1");
    // Dir1's current row carries the whole path as its tool tip, markup included.
    QCOMPARE(shownToolTip(dir->currentIndex().data(Qt::ToolTipRole).toString()), named);
}

// Label1 keeps the folder's end in sight, cut only before whole characters, and gives the whole path
// in its tool tip; a short path needs none.
void ChooserTest::longFolderShowsItsEnd()
{
    std::string deep = m_root->path();
    // Parts long enough that the path cannot fit the label, the last with markup so the cut end is
    // checked as plain text too.
    for (const char *part : {"/很长的文件夹名字很长的文件夹名字", "/又一层很长的文件夹名字", "/<b>最后一层"})
        deep += part;
    std::filesystem::create_directories(deep);

    WorkPathDialog dialog(m_fs, deep);
    auto *label = dialog.findChild<kelvaro::ui::PathLabel *>("Label1");
    const QString full = QString::fromStdString(deep);
    QCOMPARE(label->text(), full);
    const QString end = label->shownText();
    // The shown text starts with an ellipsis, U+2026, and ends with the last folder whole.
    QVERIFY2(end.startsWith(QChar(0x2026)) && end.endsWith(QStringLiteral("/<b>最后一层")), qPrintable(end));
    // What follows the ellipsis is an exact end of the path, so only its start was dropped.
    QVERIFY(full.endsWith(end.mid(1)));
    // Measured in the font the label draws with, the shown line fits its contents width.
    QVERIFY(QFontMetrics(label->shownLine().font).horizontalAdvance(end) <= label->contentsRect().width());
    QCOMPARE(shownToolTip(label->toolTip()), full);

    // Opening / gives a path short enough to show whole, and then there is no tool tip.
    doubleClickFolder(&dialog, QStringLiteral("/"));
    QCOMPARE(label->shownText(), QStringLiteral("/"));
    QCOMPARE(label->toolTip(), QString());
}

// Folders named in GBK, in UTF-8 with the same characters, and in bytes that are neither: each is
// listed, readable where it can be, and opens as exactly itself.
void ChooserTest::listsFoldersWhateverTheirNames()
{
    // GBK bytes, UTF-8 bytes of the same characters, and a lone 0xff byte that is valid in
    // neither.
    const std::string names[] = {gbk("歌曲"), "歌曲",
                                 "a\xff"
                                 "b"};
    for (const std::string &name : names)
        std::filesystem::create_directory(m_root->file(name));

    WorkPathDialog dialog(m_fs, m_root->path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *dir = dialog.findChild<QListView *>("Dir1");
    const QStringList rows = rowTexts(dir);
    // The GBK and UTF-8 folders read the same, so two rows show 歌曲; the bad byte shows as the
    // replacement character U+FFFD.
    QCOMPARE(rows.count(QStringLiteral("歌曲")), 2);
    QCOMPARE(rows.count(QStringLiteral("a\uFFFDb")), 1);

    for (const std::string &name : names) {
        const std::string wanted = m_root->file(name);
        QModelIndex found;
        for (int row = 0; row < dir->model()->rowCount(); ++row) {
            const QModelIndex index = dir->model()->index(row, 0);
            // Rows with the same text are told apart by the raw bytes in PathRole.
            if (index.data(kelvaro::ui::DirListModel::PathRole).toByteArray().toStdString() == wanted)
                found = index;
        }
        QVERIFY2(found.isValid(), wanted.c_str());
        dir->setCurrentIndex(found);
        QTest::keyClick(dir, Qt::Key_Return);
        // dirPath is exactly the chosen bytes, while the label shows them as displayText renders
        // them.
        QVERIFY(dialog.dirPath() == wanted);
        QCOMPARE(labelOf(&dialog), kelvaro::ui::displayText(wanted));
        // Back to the test folder through its own row, so the next name is sought in the same
        // listing.
        doubleClickFolder(&dialog, QFileInfo(QString::fromStdString(m_root->path())).fileName());
    }
    // rows still fits: the dialog is back on the test folder it was listed from.
    dir->setCurrentIndex(dir->model()->index(rows.indexOf(QStringLiteral("a\uFFFDb")), 0));
    QTest::keyClick(dir, Qt::Key_Return);
    QTest::mouseClick(dialog.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    // OK hands the undecodable name back byte for byte.
    QVERIFY(dialog.PathIn == m_root->file(names[2]));
}

// An album from a Chinese Windows machine: a folder and files named in GBK bytes, opened through the
// chooser, renamed, and found again by the next start-up through the settings, byte for byte.
void ChooserTest::gbkAlbumRoundTrip()
{
    const std::string album = gbk("歌曲");
    std::filesystem::create_directory(m_root->file(album));
    m_root->write(album + "/" + gbk("01 月亮.mp3"), mp3WithTag(titleField(gbk("月亮代表我的心"))));
    m_root->write(album + "/" + gbk("02 甜蜜.mp3"), mp3WithTag(titleField(gbk("甜蜜蜜"))));
    // The window starts on the test folder, from which the album is opened through the chooser.
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_root->path()));

    auto window = std::make_unique<kelvaro::ui::form1>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const ModalDriver chooser({[&](QWidget *dialog) {
        // Only the GBK folder exists here, so the text 歌曲 names one row.
        doubleClickFolder(dialog, QStringLiteral("歌曲"));
        QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    }});
    QTest::mouseClick(window->findChild<QLabel *>("work_path"), Qt::LeftButton);
    QCOMPARE(chooser.handled, 1);

    auto *workPath = window->findChild<kelvaro::ui::PathLabel *>("work_path");
    // The work folder keeps the GBK bytes while its label shows them decoded.
    QVERIFY(workPath->path() == m_root->file(album));
    QCOMPARE(workPath->text(), folder("歌曲"));
    // lastpath is stored as the raw bytes, not as decoded text.
    QCOMPARE(m_sandbox->storedValue(QStringLiteral("lastpath")).toByteArray().toStdString(), m_root->file(album));
    QCOMPARE(rowTexts(window->findChild<QListView *>("List1")), (QStringList{"01 月亮.mp3", "02 甜蜜.mp3"}));
    // List2 shows names made from each file's title tag.
    QCOMPARE(rowTexts(window->findChild<QListView *>("List2")), (QStringList{"月亮代表我的心.mp3", "甜蜜蜜.mp3"}));

    {
        // Answers the boxes Com_Change raises; value(1) is the second one shown, and gives an
        // empty box rather than a crash if fewer appear.
        const BoxAnswerer boxes(true);
        QTest::mouseClick(window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);
        QCOMPARE(boxes.shown.value(1).text, QStringLiteral("改名完成，共2个文件，成功转换了2文件"));
    }
    // The new names are written in UTF-8, not in the album's GBK.
    QVERIFY(std::filesystem::exists(m_root->file(album + "/月亮代表我的心.mp3")));
    QVERIFY(std::filesystem::exists(m_root->file(album + "/甜蜜蜜.mp3")));

    // Quitting through the menu writes the settings; the byte array form shows lastpath went out
    // as raw bytes.
    window->findChild<QAction *>("menu_quit")->trigger();
    QVERIFY(m_sandbox->settingsFile().contains("lastpath=@ByteArray("));
    // A new window reads the same settings back and must land on the GBK folder, now listing the
    // renamed files.
    window = std::make_unique<kelvaro::ui::form1>();
    QVERIFY(window->findChild<kelvaro::ui::PathLabel *>("work_path")->path() == m_root->file(album));
    QCOMPARE(rowTexts(window->findChild<QListView *>("List1")), (QStringList{"月亮代表我的心.mp3", "甜蜜蜜.mp3"}));
}

QTEST_MAIN(ChooserTest)
#include "chooser_test.moc"
