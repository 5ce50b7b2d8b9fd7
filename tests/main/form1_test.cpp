// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "tests/main/windowtesting.h"
#include "tests/support/big5album.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "ui/common/look.h"
#include "ui/info/frmabout.h"
#include "ui/info/frmhistory.h"
#include "ui/info/frmwhy.h"
#include "ui/main/displaytext.h"
#include "ui/main/form1.h"
#include "ui/main/pathlabel.h"
#include "ui/main/workpathdialog.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

using namespace kelvaro::testing;
using kelvaro::ui::form1;
using kelvaro::ui::MessageButtons;

namespace {

// The five titles every test's album starts with; the tests expect init() to write them as the
// tags of 01.mp3 to 05.mp3, in this order, so row i of the preview belongs to kTitles[i].
const QStringList kTitles = {QStringLiteral("月亮代表我的心"), QStringLiteral("甜蜜蜜"), QStringLiteral("小城故事"),
                             QStringLiteral("我只在乎你"), QStringLiteral("在水一方")};

// Pads to at least two decimal digits with '0': 3 gives "03" and 12 gives "12"; the field width is
// a minimum, so 100 stays "100".
QString number(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Appends ".mp3" to each title and keeps the order, which is the preview a pass with no number and
// every file in scope shows; "甜蜜蜜" gives "甜蜜蜜.mp3", and an empty title would give ".mp3".
QStringList newNames(const QStringList &titles)
{
    QStringList names;
    for (const QString &title : titles)
        names.append(title + QStringLiteral(".mp3"));
    return names;
}

// Gives "01.mp3" to "NN.mp3", the names the album's files carry before any rename; a count of 0
// gives an empty list, and the zero padding keeps the list sorted up to 99.
QStringList oldNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(number(i) + QStringLiteral(".mp3"));
    return names;
}

// Sorts the names so a comparison with an expected list does not depend on the order the directory
// listing returns; each std::string goes through fromStdString, which reads it as UTF-8.
QStringList namesIn(const TempDir &dir)
{
    QStringList names;
    for (const std::string &name : dir.names())
        names.append(QString::fromStdString(name));
    names.sort();
    return names;
}

// Takes the list by value, so the caller's list keeps its order; sorting here matches the order
// namesIn() and the sorted table rows use.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The journals of every folder in the store below `home`.
int journalsBelow(const QString &home)
{
    // The recursive walk starts from this one folder below the sandbox home, so a journal written
    // anywhere else is not counted.
    const std::filesystem::path store = home.toStdString() + "/.local/state/kelvaro";
    std::error_code error;
    int journals = 0;
    // With the error_code overload, a store that does not exist leaves the iterator at its end, so
    // the count is 0 instead of an exception.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(store, error))
        journals += entry.is_regular_file() ? 1 : 0;
    return journals;
}

// The summary of an undo that took back every file.
QString undoneAll(int files)
{
    // Both %1 markers take the same number, so 5 gives "共5个文件，改回了5个文件".
    return QStringLiteral("撤销完成，共%1个文件，改回了%1个文件").arg(files);
}

// An album from Hong Kong and Taiwan whose tags hold `titles` with their singers and albums in Big5, as files
// 01.mp3, 02.mp3, ...
std::unique_ptr<TempDir> makeBig5Album(const QStringList &titles)
{
    auto album = std::make_unique<TempDir>();
    for (int i = 0; i < titles.size(); ++i) {
        // Matches the tag title exactly as a std::string, so a title must be spelled as
        // big5Songs() holds it.
        const auto song = std::find_if(big5Songs().begin(), big5Songs().end(), [&](const TaggedSong &tagged) {
            return tagged.title == titles[i].toStdString();
        });
        // A title not among the Big5 songs throws instead of writing a short album, so the test
        // fails where the data is wrong.
        if (song == big5Songs().end())
            throw std::runtime_error("no Big5 song " + titles[i].toStdString());
        // Index 0 becomes 01.mp3, index 1 becomes 02.mp3, and so on, matching oldNames().
        album->write(number(i + 1).toStdString() + ".mp3", mp3WithSong(*song, "BIG5"));
    }
    return album;
}

// Each title must be one of big5Songs(), or makeBig5Album() throws; the order fixes which file
// holds which title.
const QStringList kBig5Titles = {QStringLiteral("甜蜜蜜"), QStringLiteral("月亮代表我的心"), QStringLiteral("鐵血丹心"),
                                 QStringLiteral("晴天"), QStringLiteral("流星雨")};
// What GBK makes of those tags: one pair it does not define, and text that is no title.
const QStringList kBig5AsGbk = {QStringLiteral("并籩籩.mp3"), QStringLiteral("转换失败"),
                                QStringLiteral("臟﹀うみ.mp3"), QStringLiteral("锤ぱ.mp3"),
                                QStringLiteral("瑈琍獴.mp3")};

// The tool tip a view shows when the pointer rests on `row`; empty when it shows none.
QString toolTipOf(QListView *list, int row)
{
    // QToolTip::hideText() fades the tip out later; a test needs it gone now.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Tool tips are top-level QTipLabel widgets, so hiding each of them here lets the
        // QToolTip::isVisible() check below see only the tip this event raises.
        if (widget->inherits("QTipLabel"))
            widget->hide();
    }
    // Scrolling first keeps the row inside the viewport, so the centre of its visual rectangle is
    // a point the view really shows.
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    // The event carries both the viewport position and its global equivalent, as a real pointer
    // rest does; it is sent straight to the viewport, so the tip is shown before sendEvent
    // returns.
    QHelpEvent event(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    // Only a visible tip counts; its text goes through shownToolTip before the comparison.
    return QToolTip::isVisible() ? shownToolTip(QToolTip::text()) : QString();
}

} // namespace

// Qt Test runs each private slot as a test; initTestCase runs once, init and cleanup wrap every
// test function and every row of its _data slot, so each row gets a fresh sandbox, album and
// window.
class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths answer with test-only locations, so nothing the window writes
    // through them lands in the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void startsFromTheStore_data();
    void startsFromTheStore();
    void controlsAndMenusKeepTheirPlacesAndCaptions();
    void tabFollowsTheLayout();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();
    void altWithAnotherKeyOrAClickOpensNoMenu();
    void keyboardReachesTheCommands();
    void modeChangesRerunThePreview();
    void clickedModeStaysCheckedAndPreviewsAgain_data();
    void clickedModeStaysCheckedAndPreviewsAgain();
    void selectedScopeFollowsClicksInList1();
    void renamesAfterConfirmation_data();
    void renamesAfterConfirmation();
    void anEmptyFolderStillAsksAndReports();
    void undoWithNothingToUndoSaysSo();
    void realUndoConfirmationGuardsTheFiles_data();
    void realUndoConfirmationGuardsTheFiles();
    void undoGoesBackOnePassAtATime();
    void encodingStartsFromTheStore_data();
    void encodingStartsFromTheStore();
    void encodingFollowsTheMenuAndQuit_data();
    void encodingFollowsTheMenuAndQuit();
    void toolTipsTellTheCodePage();
    void id3v2TitlesFollowTheMenuAndQuit_data();
    void id3v2TitlesFollowTheMenuAndQuit();
    void onlyQuitStores_data();
    void onlyQuitStores();
    void helpWindowsOpenOnce();
    void unusableStoreNeverStopsTheTool();
    void listsStayInStep();
    void cutNamesShowWholeInToolTips();
    void toolTipsSayWhy();
    void toolTipsPointToTheFix();
    void longWorkFolderShowsItsEnd();
    void elisionKeepsWholeCharacters_data();
    void elisionKeepsWholeCharacters();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void realConfirmationGuardsTheFiles_data();
    void realConfirmationGuardsTheFiles();
    void namesShowByTheDisplayRule_data();
    void namesShowByTheDisplayRule();
    void oneSongFontEverywhere();

private:
    void openWindow();
    // findChild matches the object name and gives nullptr when none matches; the tests dereference
    // the result at once, so a renamed widget ends the run instead of passing.
    QListView *list(const char *name) const { return m_window->findChild<QListView *>(name); }
    QAction *action(const QString &name) const { return m_window->findChild<QAction *>(name); }
    int checkedOf(const QString &array, int items) const;
    void storeAlbum(const QString &addnumber, const QString &convertAll, const QString &id3v2 = {});
    bool triggerAnswering(const QString &item, QList<ModalDriver::Action> answers, QList<SeenBox> &seen);
    void clickSettingsItem(const QString &item);

    // Created in init() for every row; it holds the store and the home folder the window reads.
    std::unique_ptr<Sandbox> m_sandbox;
    // The album the store's lastpath points at; several tests replace it with an album of their
    // own before opening the window.
    std::unique_ptr<TempDir> m_album;
    // Empty until openWindow(); some tests open a second window on the same store to see what the
    // first one kept.
    std::unique_ptr<form1> m_window;
};

// Runs before every row, so no test sees the store or the files another test left behind.
void Form1Test::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_album = makeAlbum(kTitles);
}

// Destroys in the reverse order of creation: the window, which was opened on the album and the
// sandbox, goes before either of them.
void Form1Test::cleanup()
{
    m_window.reset();
    m_album.reset();
    m_sandbox.reset();
}

void Form1Test::openWindow()
{
    // The new window is built before the old one is destroyed by the assignment, so a second call
    // reads the store while the first window still exists.
    m_window = std::make_unique<form1>();
    // The three lists' models, found by object name, are handed to testModels.
    testModels(m_window.get(), {QStringLiteral("List1"), QStringLiteral("List2"), QStringLiteral("List1_full")});
}

// The checked index of a menu array; -1 for none, -2 for more than one.
int Form1Test::checkedOf(const QString &array, int items) const
{
    // The items are named `array`_0 to `array`_{items-1}. With only _1 checked the result is 1;
    // with _0 and _2 checked, _0 sets 0 and _2 turns it into -2, and a later checked item keeps
    // -2.
    int checked = -1;
    for (int i = 0; i < items; ++i) {
        if (action(array + QStringLiteral("_%1").arg(i))->isChecked())
            checked = checked == -1 ? i : -2;
    }
    return checked;
}

// An empty `id3v2` leaves that setting out of the store.
void Form1Test::storeAlbum(const QString &addnumber, const QString &convertAll, const QString &id3v2)
{
    // Every test that calls this opens the album as its work folder.
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_album->path()));
    // The values go into the store as text, exactly as given, so a row can feed text that is out
    // of range or not a number at all.
    m_sandbox->store(QStringLiteral("addnumber"), addnumber);
    m_sandbox->store(QStringLiteral("ConvertAll"), convertAll);
    if (!id3v2.isEmpty())
        m_sandbox->store(QStringLiteral("id3v2"), id3v2);
}

// Triggers a menu item and answers the real boxes it opens, in order; false when one was missing, one more
// came, or one stayed open.
bool Form1Test::triggerAnswering(const QString &item, QList<ModalDriver::Action> answers, QList<SeenBox> &seen)
{
    // The count is taken before the answers are moved into the driver.
    const qsizetype count = answers.size();
    // The driver must exist before the trigger, because the boxes open inside trigger() and are
    // answered while it runs.
    ModalDriver driver(std::move(answers));
    action(item)->trigger();
    // The boxes seen are copied out before the driver goes out of scope at the return.
    seen = driver.seen;
    return !driver.timedOut && driver.unexpected == 0 && driver.handled == count;
}

// Opens 设置 as a user does and clicks `item` in it; the window must show.
void Form1Test::clickSettingsItem(const QString &item)
{
    auto *menu = m_window->findChild<QMenu *>("menu_seeting");
    // The menu pops up at the window's top left, as a click on the menu bar would open it.
    menu->popup(m_window->mapToGlobal(QPoint(0, 0)));
    // Waiting until the menu is exposed makes actionGeometry() give the item's real place on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(item)).center());
    // The menu closes on its own after a click on an item; QTRY_VERIFY waits for that. A failed
    // check here returns from this helper only, so the caller has to ask
    // QTest::currentTestFailed() itself.
    QTRY_VERIFY(!menu->isVisible());
}

void Form1Test::startsFromTheStore_data()
{
    QTest::addColumn<bool>("stored"); // false: nothing at all in the store
    QTest::addColumn<QString>("addnumber");
    QTest::addColumn<QString>("convertAll");
    QTest::addColumn<QString>("id3v2"); // empty: left out
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("scope");
    QTest::addColumn<bool>("preferId3v2");
    QTest::addColumn<QStringList>("preview");

    // The names with the old file's two digits in front, "01月亮代表我的心.mp3" to "05在水一方.mp3".
    QStringList numbered;
    for (int i = 0; i < kTitles.size(); ++i)
        numbered.append(number(i + 1) + kTitles[i] + QStringLiteral(".mp3"));

    // Files with no ID3v2 tag: the titles stay those of the ID3v1 tags whatever the check mark says.
    QTest::newRow("nothing stored") << false << ""
                                    << ""
                                    << "" << 0 << 0 << false << QStringList{QStringLiteral("家.mp3")};
    // addnumber 1, ConvertAll 0, id3v2 1: the old names 01 to 05 lend their digits, every file is
    // in scope and the ID3v2 item is checked.
    QTest::newRow("1, 0 and 1") << true << "1"
                                << "0"
                                << "1" << 1 << 0 << true << numbered;
    // Scope 1 with nothing selected gives every row of the preview a single space.
    QTest::newRow("2, 1 and 0") << true << "2"
                                << "1"
                                << "0" << 2 << 1 << false << QStringList(kTitles.size(), QStringLiteral(" "));
    // addnumber 3, ConvertAll -1 and id3v2 2 are each outside their items, and each falls back to
    // the first item or to unchecked.
    QTest::newRow("out of range") << true << "3"
                                  << "-1"
                                  << "2" << 0 << 0 << false << newNames(kTitles);
    QTest::newRow("not numbers") << true << "two"
                                 << ""
                                 << "true" << 0 << 0 << false << newNames(kTitles);
    // 65538 is 2 past 65536 and 65537 is 1 past it; the row expects 0 and unchecked, so these
    // values do not wrap round to 2 and 1.
    QTest::newRow("beyond 16 bits") << true << "65538"
                                    << "99999999999"
                                    << "65537" << 0 << 0 << false << newNames(kTitles);
}

void Form1Test::startsFromTheStore()
{
    QFETCH(bool, stored);
    QFETCH(QString, addnumber);
    QFETCH(QString, convertAll);
    QFETCH(QString, id3v2);
    QFETCH(int, numbering);
    QFETCH(int, scope);
    QFETCH(bool, preferId3v2);
    QFETCH(QStringList, preview);

    // Without a store the window must open the home folder, so home gets one file whose GBK title
    // is 家 and the preview must show "家.mp3".
    if (stored)
        storeAlbum(addnumber, convertAll, id3v2);
    else
        m_sandbox->homeDir().write("home.mp3", mp3WithTag(titleField(gbk("家"))));
    openWindow();

    // The label must show the stored folder, or the sandbox home when nothing was stored.
    const QString folder = stored ? QString::fromStdString(m_album->path()) : m_sandbox->home();
    QCOMPARE(m_window->findChild<QLabel *>("work_path")->text(), folder);
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), numbering);
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), scope);
    QCOMPARE(action(QStringLiteral("m_id3v2"))->isChecked(), preferId3v2);
    QCOMPARE(rowTexts(list("List2")), preview);
    // The hidden full-path list holds one row per preview row.
    QCOMPARE(list("List1_full")->model()->rowCount(), preview.size());
    // A window that started from nothing must not write addnumber just by opening; in rows that
    // stored it the check passes at once.
    QVERIFY(!m_sandbox->stored(QStringLiteral("addnumber")) || stored);
}

void Form1Test::controlsAndMenusKeepTheirPlacesAndCaptions()
{
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Each control's place as x, y, width and height in pixels within its parent.
    const struct
    {
        const char *name;
        QRect place;
    } controls[] = {
        {"Label1", {8, 16, 65, 17}},         {"work_path", {72, 16, 377, 17}}, {"List1", {16, 48, 193, 200}},
        {"Image1", {216, 128, 32, 32}},      {"List2", {256, 48, 193, 200}},   {"List1_full", {0, 184, 11, 18}},
        {"Com_path_ref", {32, 272, 50, 53}}, {"Com_quit", {144, 272, 53, 53}}, {"Com_Preview", {280, 272, 50, 53}},
        {"Com_Change", {384, 272, 50, 53}},
    };
    for (const auto &control : controls) {
        auto *widget = m_window->findChild<QWidget *>(control.name);
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.place);
        // Every control listed is visible except List1_full, the hidden list of full paths.
        QCOMPARE(widget->isVisible(), QByteArray(control.name) != "List1_full");
    }
    QCOMPARE(m_window->centralWidget()->size(), QSize(470, 337));
    // A minimum size equal to the maximum keeps the window at one size; the flags then leave only
    // the close button.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kelvaro"));
    QVERIFY(!(m_window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(m_window->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(m_window->findChild<QLabel *>("Label1")->font().pointSizeF(), 10.5);
    for (const char *name : {"Com_path_ref", "Com_quit", "Com_Preview", "Com_Change", "work_path"})
        QCOMPARE(m_window->findChild<QWidget *>(name)->cursor().shape(), Qt::BitmapCursor);
    // MultiSelection makes a click toggle a row without clearing the others, which the
    // selected-files scope depends on.
    QCOMPARE(list("List1")->selectionMode(), QAbstractItemView::MultiSelection);

    // Each menu's items in order; "-" is a separator.
    const QList<QPair<QString, QStringList>> menus = {
        {QStringLiteral("menu_file 文件"),
         {"m_preview 预览", "m_change 改名", "m_undo 撤销上次改名", "a1 -", "menu_quit 退出", "a2 -"}},
        {QStringLiteral("menu_seeting 设置"),
         {"m_setting_1 设置工作路径", "a3 -", "m_setting_2_0 不在歌名后加数字", "m_setting_2_1 采用原文件名后两位数字",
          "m_setting_2_2 电脑顺序编排后两位数字", "a4 -", "m_setting_3_0 转换选目录中所有的文件",
          "m_setting_3_1 转换目录中选定文件", "a5 -", "m_id3v2 优先使用ID3v2标题", "a6 -",
          "m_encoding_0 简体中文（GBK）", "m_encoding_1 繁体中文（Big5）", "m_encoding_2 自动识别"}},
        {QStringLiteral("menu_help 帮助"),
         {"menu_why 为什么会有这个软件", "menu_history 版本进程", "c -", "menu_about 关于"}},
    };
    const QList<QAction *> bar = m_window->menuBar()->actions();
    QCOMPARE(bar.size(), menus.size());
    for (int m = 0; m < menus.size(); ++m) {
        QMenu *menu = bar[m]->menu();
        QCOMPARE(menu->objectName() + ' ' + menu->title(), menus[m].first);
        QStringList items;
        for (const QAction *item : menu->actions()) {
            items.append(item->objectName() + ' ' + (item->isSeparator() ? QStringLiteral("-") : item->text()));
            // Items carry no shortcuts, and all are enabled when the window opens.
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(item->isEnabled());
            const QString name = item->objectName();
            // Only the mode, scope, ID3v2 and code-page items may be checkable; m_setting_1 opens
            // the folder chooser and must not be.
            QCOMPARE(item->isCheckable(),
                     (name.startsWith(QStringLiteral("m_setting_")) && name != QStringLiteral("m_setting_1")) ||
                         name == QStringLiteral("m_id3v2") || name.startsWith(QStringLiteral("m_encoding_")));
        }
        QCOMPARE(items, menus[m].second);
    }
    // a2 is the separator at the very end of 文件; a menu whose separators collapse would hide it,
    // so it must stay shown.
    QVERIFY(!action(QStringLiteral("a2"))->menu() &&
            !m_window->findChild<QMenu *>("menu_file")->separatorsCollapsible());
}

// Tab visits the lists and then the buttons as they stand, top to bottom and left to right; Shift+Tab goes
// back the same way. 刷新 has the focus when the window opens.
void Form1Test::tabFollowsTheLayout()
{
    // Focus keys only reach an active window, so the test waits for activation and not just
    // exposure.
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Six presses give seven names, counting the one that had the focus first, so the cycle ends
    // where it began.
    const QStringList forward = focusCycle(Qt::Key_Tab, 6);
    const QStringList want = {"Com_path_ref", "Com_quit", "List1", "List2", "Com_path_ref"};
    QCOMPARE(forward,
             (QStringList{"Com_path_ref", "Com_quit", "Com_Preview", "Com_Change", "List1", "List2", "Com_path_ref"}));
    // Rotating the cycle to start at List1 gives List1, List2, then the four buttons, which
    // inReadingOrder() must leave as they are.
    const QStringList fromTheTop = forward.mid(4, 2) + forward.mid(0, 4);
    QCOMPARE(inReadingOrder(m_window.get(), fromTheTop), fromTheTop);
    QStringList backward = focusCycle(Qt::Key_Backtab, 6);
    // Shift+Tab, read backwards, must visit the same widgets in the same order as Tab.
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, forward);
}

void Form1Test::menusOpenFromTheKeyboard_data()
{
    QTest::addColumn<bool>("alt"); // false: F10
    QTest::newRow("F10") << false;
    QTest::newRow("Alt alone") << true;
}

// The desktops' keys for a menu bar whose items have no access keys: the first menu opens, and the same key
// closes it again, the focus where it was.
void Form1Test::menusOpenFromTheKeyboard()
{
    QFETCH(bool, alt);
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Alt alone means a press and a release with nothing in between; F10 is one click.
    const auto press = [alt] {
        if (alt) {
            QTest::keyPress(keyTarget(), Qt::Key_Alt);
            QTest::keyRelease(keyTarget(), Qt::Key_Alt);
        } else {
            QTest::keyClick(keyTarget(), Qt::Key_F10);
        }
    };
    // The focus before the menu opens, to check that closing the menu puts it back.
    QWidget *focus = QApplication::focusWidget();
    press();
    QCOMPARE(QApplication::activePopupWidget(), m_window->findChild<QMenu *>("menu_file"));
    QTest::keyClick(keyTarget(), Qt::Key_Right);
    // With a menu open, Right moves to the next menu, 设置.
    QCOMPARE(QApplication::activePopupWidget(), m_window->findChild<QMenu *>("menu_seeting"));
    // The same key that opened the bar closes it, even with another menu open.
    press();
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), focus);
    press();
    QCOMPARE(QApplication::activePopupWidget(), m_window->findChild<QMenu *>("menu_file"));
    // Escape also leaves the bar with no menu open.
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
}

// Alt that is part of a chord, or held while the mouse clicks, is not Alt alone.
void Form1Test::altWithAnotherKeyOrAClickOpensNoMenu()
{
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyPress(keyTarget(), Qt::Key_Alt);
    // Alt held while X is clicked forms a chord, so releasing Alt afterwards must not open a menu.
    QTest::keyClick(keyTarget(), Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(keyTarget(), Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(!QApplication::activePopupWidget());

    QListView *List1 = list("List1");
    // Alt held while a row is clicked is not Alt alone either.
    QTest::keyPress(keyTarget(), Qt::Key_Alt);
    QTest::mouseClick(List1->viewport(), Qt::LeftButton, Qt::AltModifier,
                      List1->visualRect(List1->model()->index(0, 0)).center());
    QTest::keyRelease(keyTarget(), Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(!QApplication::activePopupWidget());
    // Shift+F10 is not F10, so it must open no menu.
    QTest::keyClick(keyTarget(), Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(!QApplication::activePopupWidget());
}

// A user without a mouse can undo, change a mode and choose the folder: F10, the arrow keys and Enter.
void Form1Test::keyboardReachesTheCommands()
{
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Down through the open menu to `item` and Enter; false when it is not reached.
    const auto choose = [this](const QString &item) {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        for (int i = 0; menu && i < 12 && menu->activeAction() != action(item); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!menu || menu->activeAction() != action(item))
            return false;
        QTest::keyClick(menu, Qt::Key_Return);
        return true;
    };
    {
        // The box-answering helper takes the undo box; a driver with no actions is set up beside
        // it to catch any real modal box that would appear as well.
        const BoxAnswerer answers(false);
        const ModalDriver unexpected({});
        QTest::keyClick(keyTarget(), Qt::Key_F10);
        QVERIFY(choose(QStringLiteral("m_undo")));
        QCOMPARE(answers.shown.size(), 1);
        QCOMPARE(answers.shown[0].text, QStringLiteral("这个目录没有可以撤销的改名"));
        // The driver must have neither handled nor seen any box.
        QCOMPARE(unexpected.handled + unexpected.unexpected, 0);
    }
    QVERIFY(!QApplication::activePopupWidget());

    QTest::keyClick(keyTarget(), Qt::Key_F10);
    // Right moves from 文件 to 设置, where the next two items are.
    QTest::keyClick(keyTarget(), Qt::Key_Right);
    QVERIFY(choose(QStringLiteral("m_id3v2")));
    // The store held no id3v2 value, so the item started unchecked and Enter checked it.
    QVERIFY(action(QStringLiteral("m_id3v2"))->isChecked());

    // Escape is the only answer, for the folder chooser this item opens.
    const ModalDriver driver({pressKey(Qt::Key_Escape)});
    QTest::keyClick(keyTarget(), Qt::Key_F10);
    QTest::keyClick(keyTarget(), Qt::Key_Right);
    QVERIFY(choose(QStringLiteral("m_setting_1")));
    QCOMPARE(driver.handled, 1);
    QCOMPARE(driver.unexpected, 0);
    // Escape closed the chooser, and no chooser stays behind as a child of the window.
    QVERIFY(m_window->findChildren<kelvaro::ui::WorkPathDialog *>().isEmpty());
}

void Form1Test::modeChangesRerunThePreview()
{
    storeAlbum("0", "0");
    openWindow();
    // Counts the preview list's row changes; each preview counts once.
    const RowsChanges previews(list("List2")->model());
    const QStringList plain = newNames(kTitles);
    QCOMPARE(rowTexts(list("List2")), plain);

    // Triggering the item that is already checked must keep it checked and still preview: six
    // triggers below give six previews.
    action(QStringLiteral("m_setting_2_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 1);
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("01月亮代表我的心.mp3"));
    action(QStringLiteral("m_setting_2_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 1);
    action(QStringLiteral("m_setting_2_0"))->trigger();
    QCOMPARE(rowTexts(list("List2")), plain);

    action(QStringLiteral("m_setting_3_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), 1);
    // Selected files only, with nothing selected: each row is a single space.
    QCOMPARE(rowTexts(list("List2")), QStringList(kTitles.size(), QStringLiteral(" ")));
    action(QStringLiteral("m_setting_3_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), 1);
    action(QStringLiteral("m_setting_3_0"))->trigger();
    QCOMPARE(rowTexts(list("List2")), plain);
    QCOMPARE(previews.count(), 6);

    // Nothing is cached: the preview reads the tags again.
    m_album->write("01.mp3", mp3WithTag(titleField(gbk("新歌"))));
    action(QStringLiteral("m_preview"))->trigger();
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("新歌.mp3"));
    m_album->write("01.mp3", mp3WithTag(titleField(gbk("旧歌"))));
    // The 预览 button previews like the menu item; two more previews make 8.
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Preview"), Qt::LeftButton);
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("旧歌.mp3"));
    QCOMPARE(previews.count(), 8);
}

void Form1Test::clickedModeStaysCheckedAndPreviewsAgain_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("preview");

    QStringList numbered;
    for (int i = 0; i < kTitles.size(); ++i)
        numbered.append(number(i + 1) + kTitles[i] + QStringLiteral(".mp3"));
    QTest::newRow("no number") << "m_setting_2_0" << newNames(kTitles);
    QTest::newRow("old name's number") << "m_setting_2_1" << numbered;
    // With the album's files named 01 to 05 in order, the running number gives the same names as
    // the old name's number.
    QTest::newRow("running number") << "m_setting_2_2" << numbered;
    QTest::newRow("every file") << "m_setting_3_0" << newNames(kTitles);
    QTest::newRow("selected files, none selected") << "m_setting_3_1" << QStringList(kTitles.size(), " ");
}

// Through the menu as a user clicks it: the first click chooses the item, the second keeps it and previews
// once more, so a preview can be had again from the menu.
void Form1Test::clickedModeStaysCheckedAndPreviewsAgain()
{
    QFETCH(QString, item);
    QFETCH(QStringList, preview);

    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *menu = m_window->findChild<QMenu *>("menu_seeting");
    // "m_setting_2_1" gives the array "m_setting_2" and the index 1.
    const QString choice = item.chopped(2);
    const int index = item.right(1).toInt();
    const RowsChanges previews(list("List2")->model());
    for (int click = 1; click <= 2; ++click) {
        menu->popup(m_window->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(item)).center());
        QTRY_VERIFY(!menu->isVisible());
        // The numbering array has three items and the scope array two.
        QCOMPARE(checkedOf(choice, choice.endsWith(u'2') ? 3 : 2), index);
        // Each click previews once, the second as well, so the count is 1 and then 2.
        QCOMPARE(previews.count(), click);
        QCOMPARE(rowTexts(list("List2")), preview);
    }
}

void Form1Test::selectedScopeFollowsClicksInList1()
{
    // Running number and every file in scope.
    storeAlbum("2", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List1 = list("List1");
    const RowsChanges previews(list("List2")->model());

    // In scope 0 a click in List1 still previews, but every file is already named, so only the
    // count shows it.
    clickRow(List1, 2);
    QCOMPARE(previews.count(), 1); // scope 0: the click previews, the names stay
    QCOMPARE(rowTexts(list("List2")).at(2), QStringLiteral("03小城故事.mp3"));

    // Selected files only: row 2, the only selected row, is the first to get a number, so it
    // becomes 01.
    action(QStringLiteral("m_setting_3_1"))->trigger();
    const QString blank = QStringLiteral(" ");
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, "01小城故事.mp3", blank, blank}));
    // Adding row 4 numbers the selection in list order, 01 for row 2 and 02 for row 4.
    clickRow(List1, 4);
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, "01小城故事.mp3", blank, "02在水一方.mp3"}));
    // A second click on row 2 unselects it, and row 4, now alone, is numbered 01.
    clickRow(List1, 2);
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, blank, blank, "01在水一方.mp3"}));

    // The space bar toggles the current row; shifted clicks and drags toggle one row, never a range, and
    // each click of a double click toggles.
    QTest::keyClick(List1, Qt::Key_Home);
    // Home moves the current row without changing the selection: row 4 is still the only one
    // selected.
    QCOMPARE(List1->currentIndex().row(), 0);
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(List1, Qt::Key_Space);
    QCOMPARE(rowTexts(list("List2")), (QStringList{"01月亮代表我的心.mp3", blank, blank, blank, "02在水一方.mp3"}));
    // A shifted click on row 3 adds that row alone, giving rows 0, 3 and 4.
    QTest::mouseClick(List1->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      List1->visualRect(List1->model()->index(3, 0)).center());
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 3);
    // Ctrl+A must not select every row; the count stays 3.
    QTest::keyClick(List1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 3);
    const auto centre = [List1](int row) { return List1->visualRect(List1->model()->index(row, 0)).center(); };
    // A drag from row 1 to row 2 toggles one row; the preview below shows it was row 1, the row
    // pressed.
    QTest::mousePress(List1->viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseMove(List1->viewport(), centre(2));
    QTest::mouseRelease(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 4);
    QTest::mouseClick(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QTest::mouseDClick(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 4);
    // Rows 0, 1, 3 and 4 are selected, so row 1 is 02 and row 3 is 03, with row 2 blank after its
    // clicks.
    QCOMPARE(rowTexts(list("List2")).mid(1, 3), (QStringList{"02甜蜜蜜.mp3", blank, "03我只在乎你.mp3"}));

    // 刷新 rescans the folder and leaves nothing selected, so every preview row is blank again.
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_path_ref"), Qt::LeftButton);
    QVERIFY(List1->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(rowTexts(list("List2")), QStringList(kTitles.size(), blank));
}

void Form1Test::renamesAfterConfirmation_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("namesAfter");
    QTest::addColumn<QString>("summary"); // empty: no summary shown

    // The test selects row 1, so in scope 1 only 02.mp3 takes its title.
    QStringList oneRenamed = oldNames(kTitles.size());
    oneRenamed[1] = QStringLiteral("甜蜜蜜.mp3");
    QTest::newRow("OK, every file") << true << 0 << sorted(newNames(kTitles)) << "改名完成，共5个文件，成功转换了5文件";
    QTest::newRow("OK, the selected file") << true << 1 << sorted(oneRenamed) << "改名完成，共1个文件，成功转换了1文件";
    // Cancel leaves the old names and shows no second box.
    QTest::newRow("Cancel") << false << 0 << oldNames(kTitles.size()) << "";
}

void Form1Test::renamesAfterConfirmation()
{
    QFETCH(bool, ok);
    QFETCH(int, scope);
    QFETCH(QStringList, namesAfter);
    QFETCH(QString, summary);

    storeAlbum("0", QString::number(scope));
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The click on row 1 only matters in the scope 1 row; in scope 0 every file is renamed anyway.
    clickRow(list("List1"), 1);
    // The helper answers the confirmation with OK or Cancel according to the row.
    const BoxAnswerer boxes(ok);
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);

    // OK brings a summary after the question; Cancel ends with the question.
    QCOMPARE(boxes.shown.size(), ok ? 2 : 1);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。"));
    QCOMPARE(boxes.shown[0].title, QStringLiteral("确认"));
    QVERIFY(boxes.shown[0].buttons == MessageButtons::OkCancel);
    QVERIFY(boxes.shown[0].normalPointer);
    if (ok) {
        QCOMPARE(boxes.shown[1].text, summary);
        QCOMPARE(boxes.shown[1].title, QStringLiteral("完成"));
        QVERIFY(boxes.shown[1].buttons == MessageButtons::Ok);
    }
    QCOMPARE(namesIn(*m_album), namesAfter);
    // Always rescanned: the table shows the folder as it is, with nothing selected.
    QCOMPARE(sorted(rowTexts(list("List1"))), namesAfter);
    QVERIFY(list("List1")->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(rowTexts(list("List2")).size(), kTitles.size());
    // The busy pointer set for the rename must be gone afterwards, whichever way the question was
    // answered.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// Nothing to rename is no reason to skip the question: the user is asked, told 0 and 0, and the folder scanned.
void Form1Test::anEmptyFolderStillAsksAndReports()
{
    // An empty folder becomes the work folder; the album from init() is not used here.
    const TempDir empty;
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(empty.path()));
    openWindow();
    const BoxAnswerer boxes(true);
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。"));
    QCOMPARE(boxes.shown[1].text, QStringLiteral("改名完成，共0个文件，成功转换了0文件"));
    QCOMPARE(boxes.shown[1].title, QStringLiteral("完成"));
    // The rescan after the rename leaves the table empty.
    QCOMPARE(rowTexts(list("List1")), QStringList());
}

// Nothing was renamed here yet: the box says so under the title of the other undo boxes, and no file moves.
void Form1Test::undoWithNothingToUndoSaysSo()
{
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Counts the model resets of the table of files.
    const RowsChanges table(list("List1")->model());
    QList<SeenBox> seen;
    // One Return answers the single box; triggerAnswering() fails if a second box comes.
    QVERIFY(triggerAnswering(QStringLiteral("m_undo"), {pressKey(Qt::Key_Return)}, seen));

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, QStringLiteral("这个目录没有可以撤销的改名"));
    QCOMPARE(seen[0].title, QStringLiteral("撤销上次改名"));
    QCOMPARE(seen[0].buttons, QStringList{QStringLiteral("确定")});
    QCOMPARE(namesIn(*m_album), oldNames(kTitles.size()));
    // The table is scanned again once even though nothing moved.
    QCOMPARE(table.resets(), 1);
    // The preview of the rescanned folder still shows the plain new names.
    QCOMPARE(rowTexts(list("List2")), newNames(kTitles));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void Form1Test::realUndoConfirmationGuardsTheFiles_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("undone");
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("OK clicked") << "ok" << true;
}

// After a 改名 through the window, the real boxes of 撤销上次改名: Enter and Esc keep every file under its new
// name; OK gives each its old name back.
void Form1Test::realUndoConfirmationGuardsTheFiles()
{
    QFETCH(QString, answer);
    QFETCH(bool, undone);

    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QList<SeenBox> seen;
    // A real rename first: 确定 on the question, then Return on the summary.
    QVERIFY(triggerAnswering(QStringLiteral("m_change"),
                             {clickButton(QStringLiteral("确定")), pressKey(Qt::Key_Return)}, seen));
    QCOMPARE(namesIn(*m_album), sorted(newNames(kTitles)));
    // The window's journal went below the test's own home, never into the user's.
    QCOMPARE(journalsBelow(m_sandbox->home()), 1);

    // Enter and Esc each answer the question alone; OK needs a click on 确定 and then Return for the
    // summary box.
    QList<ModalDriver::Action> answers;
    if (answer == QStringLiteral("enter"))
        answers = {pressKey(Qt::Key_Return)};
    else if (answer == QStringLiteral("esc"))
        answers = {pressKey(Qt::Key_Escape)};
    else
        answers = {clickButton(QStringLiteral("确定")), pressKey(Qt::Key_Return)};
    Pointers atQuestion;
    // The first answer is copied into the lambda before answers[0] is replaced, so the wrapper
    // records the pointers at the question and then still answers the box.
    answers[0] = [&atQuestion, first = answers[0]](QWidget *box) {
        atQuestion = pointersNow();
        first(box);
    };
    const RowsChanges table(list("List1")->model());
    QVERIFY(triggerAnswering(QStringLiteral("m_undo"), answers, seen));

    QCOMPARE(seen.size(), undone ? 2 : 1);
    const SeenBox &question = seen[0];
    QCOMPARE(question.text, QStringLiteral("要把上次改名的5个文件改回原来的名字吗？"));
    QCOMPARE(question.title, QStringLiteral("确认"));
    QCOMPARE(sorted(question.buttons), sorted({QStringLiteral("确定"), QStringLiteral("取消")}));
    // 取消 is both the default and the escape button, which is why Enter and Esc both keep the new
    // names.
    QCOMPARE(question.defaultButton, QStringLiteral("取消"));
    QCOMPARE(question.escapeButton, QStringLiteral("取消"));
    // The arrow over the box, the busy pointer behind it while the undo holds the window.
    QCOMPARE(atQuestion.shown, Qt::ArrowCursor);
    QCOMPARE(atQuestion.beneath, Qt::WaitCursor);
    if (undone) {
        QCOMPARE(seen[1].text, undoneAll(kTitles.size()));
        QCOMPARE(seen[1].title, QStringLiteral("完成"));
        QCOMPARE(seen[1].buttons, QStringList{QStringLiteral("确定")});
    }
    const QStringList namesAfter = undone ? oldNames(kTitles.size()) : sorted(newNames(kTitles));
    QCOMPARE(namesIn(*m_album), namesAfter);
    // The table is reset once whether the undo ran or was refused.
    QCOMPARE(table.resets(), 1);
    QCOMPARE(sorted(rowTexts(list("List1"))), namesAfter);
    if (undone)
        QCOMPARE(rowTexts(list("List2")), newNames(kTitles));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // No modal box stays open after the last answer.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Each undo takes back the newest pass not yet undone, then the one before it, then there is nothing left;
// every time the lists start again from the top.
void Form1Test::undoGoesBackOnePassAtATime()
{
    QStringList titles;
    // Forty files give List1 a scroll bar, which the checks on scroll values below need.
    for (int i = 0; i < 40; ++i)
        titles.append(QStringLiteral("歌%1").arg(i));
    m_album = makeAlbum(titles);
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QList<ModalDriver::Action> ok = {clickButton(QStringLiteral("确定")), pressKey(Qt::Key_Return)};
    QList<SeenBox> seen;

    const QStringList before = namesIn(*m_album);
    QVERIFY(triggerAnswering(QStringLiteral("m_change"), ok, seen));
    const QStringList afterFirst = namesIn(*m_album);
    QCOMPARE(afterFirst, sorted(newNames(titles)));
    // A second pass with running numbers renames the files again, so there are two passes to undo.
    action(QStringLiteral("m_setting_2_2"))->trigger();
    QVERIFY(triggerAnswering(QStringLiteral("m_change"), ok, seen));
    const QStringList afterSecond = namesIn(*m_album);
    QVERIFY(afterSecond != afterFirst && afterSecond.first().startsWith(QStringLiteral("01")));

    QScrollBar *left = list("List1")->verticalScrollBar();
    QScrollBar *right = list("List2")->verticalScrollBar();
    QVERIFY(left->maximum() > 0);
    // The first undo must bring back the names after the first pass, the second the names before
    // any pass.
    for (const QStringList &back : {afterFirst, before}) {
        // Scrolling to the bottom first makes the zero scroll values checked below a real return
        // to the top.
        left->setValue(left->maximum());
        QVERIFY(triggerAnswering(QStringLiteral("m_undo"), ok, seen));
        // value(1) gives an empty box when the summary did not come, so the comparison fails
        // instead of reading past the list.
        QCOMPARE(seen.value(1).text, undoneAll(titles.size()));
        QCOMPARE(namesIn(*m_album), back);
        QCOMPARE(sorted(rowTexts(list("List1"))), back);
        QCOMPARE(left->value(), 0);
        QCOMPARE(right->value(), 0);
    }
    // A third undo finds nothing left and shows one box.
    QVERIFY(triggerAnswering(QStringLiteral("m_undo"), {pressKey(Qt::Key_Return)}, seen));
    QCOMPARE(seen.value(0).text, QStringLiteral("这个目录没有可以撤销的改名"));
    QCOMPARE(namesIn(*m_album), before);
}

void Form1Test::encodingStartsFromTheStore_data()
{
    QTest::addColumn<QString>("encoding"); // empty: left out of the store
    QTest::addColumn<int>("checked");
    QTest::addColumn<bool>("big5Names");
    QTest::newRow("nothing stored") << "" << 0 << false;
    QTest::newRow("gbk") << "gbk" << 0 << false;
    QTest::newRow("big5") << "big5" << 1 << true;
    QTest::newRow("auto") << "auto" << 2 << true;
    // Only the exact lower-case words select an item; other text, upper case and an index all fall
    // back to GBK, item 0.
    QTest::newRow("nonsense") << "nonsense" << 0 << false;
    QTest::newRow("upper case") << "BIG5" << 0 << false;
    QTest::newRow("an index") << "1" << 0 << false;
}

// The stored code page checks its item and reads the first table's tags; what the store does not name is GBK.
void Form1Test::encodingStartsFromTheStore()
{
    QFETCH(QString, encoding);
    QFETCH(int, checked);
    QFETCH(bool, big5Names);

    m_album = makeBig5Album(kBig5Titles);
    storeAlbum("0", "0");
    if (!encoding.isEmpty())
        m_sandbox->store(QStringLiteral("encoding"), encoding);
    openWindow();
    QCOMPARE(checkedOf(QStringLiteral("m_encoding"), 3), checked);
    // Reading as Big5 or detecting it gives the titles; reading as GBK gives the text in
    // kBig5AsGbk.
    QCOMPARE(rowTexts(list("List2")), big5Names ? newNames(kBig5Titles) : kBig5AsGbk);
}

void Form1Test::encodingFollowsTheMenuAndQuit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stores");
    QTest::newRow("menu 退出") << "menu_quit" << true;
    QTest::newRow("close box") << "close" << false;
}

// Through the menu as a user clicks it: each click checks one item, previews again and reads the same files
// anew; 退出 keeps the last choice for the next window, the close box does not.
void Form1Test::encodingFollowsTheMenuAndQuit()
{
    QFETCH(QString, how);
    QFETCH(bool, stores);

    m_album = makeBig5Album(kBig5Titles);
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Nothing was stored for the code page, so GBK is checked at the start.
    QCOMPARE(checkedOf(QStringLiteral("m_encoding"), 3), 0);
    QCOMPARE(rowTexts(list("List2")), kBig5AsGbk);

    const RowsChanges table(list("List1")->model());
    const RowsChanges previews(list("List2")->model());
    // Item 2 is clicked twice in a row, so a click on the checked item must preview again too.
    const struct
    {
        int item;
        QStringList names;
    } clicks[] = {
        {1, newNames(kBig5Titles)}, {0, kBig5AsGbk}, {2, newNames(kBig5Titles)}, {2, newNames(kBig5Titles)},
        {1, newNames(kBig5Titles)},
    };
    int clicked = 0;
    for (const auto &click : clicks) {
        clickSettingsItem(QStringLiteral("m_encoding_%1").arg(click.item));
        // A failed check inside clickSettingsItem() only returns from that helper, so the test
        // stops here.
        if (QTest::currentTestFailed())
            return;
        ++clicked;
        QCOMPARE(checkedOf(QStringLiteral("m_encoding"), 3), click.item);
        // Each click adds exactly one preview: 1 after the first click, 5 after the last.
        QCOMPARE(previews.count(), clicked);
        QCOMPARE(rowTexts(list("List2")), click.names);
    }
    // The table of files is never rescanned by a code-page change.
    QCOMPARE(table.count(), 0);
    // Choosing an item stores nothing; only quitting does.
    QVERIFY(!m_sandbox->stored(QStringLiteral("encoding")));

    if (how == QStringLiteral("menu_quit"))
        action(how)->trigger();
    else
        QVERIFY(m_window->close());
    // The last click chose item 1, which 退出 stores as "big5"; the close box stores nothing.
    QCOMPARE(m_sandbox->stored(QStringLiteral("encoding")),
             stores ? std::optional(QStringLiteral("big5")) : std::nullopt);
    // A new window on the same store shows what the first one kept.
    openWindow();
    QCOMPARE(checkedOf(QStringLiteral("m_encoding"), 3), stores ? 1 : 0);
    QCOMPARE(rowTexts(list("List2")), stores ? newNames(kBig5Titles) : kBig5AsGbk);
}

// Under GBK a Big5 folder's rows say so and name the items that read it, as the menu shows them; under 自动识别
// they say the folder was read as Big5, and in a GBK folder only a title that is not text says it was read as
// GBK.
void Form1Test::toolTipsTellTheCodePage()
{
    m_album = makeBig5Album(kBig5Titles);
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List2 = list("List2");
    // The expected tips are built from the menu's own captions, so they follow the menu text; the
    // next comparison pins that text.
    const QString menu = m_window->findChild<QMenu *>("menu_seeting")->title();
    const QString looks =
        QStringLiteral("标签里的文字像是繁体中文（Big5），\n在“%1”菜单选“%2”或“%3”就会按它读")
            .arg(menu, action(QStringLiteral("m_encoding_1"))->text(), action(QStringLiteral("m_encoding_2"))->text());
    QCOMPARE(looks, QStringLiteral(
                        "标签里的文字像是繁体中文（Big5），\n在“设置”菜单选“繁体中文（Big5）”或“自动识别”就会按它读"));
    const QString notText = QStringLiteral("歌名里有无法显示的字符或控制字符");
    for (int row = 0; row < kBig5Titles.size(); ++row)
        QCOMPARE(toolTipOf(List2, row), row == 1 ? notText + u'\n' + looks : looks);

    // Under automatic detection each row names the code page the folder was read as.
    action(QStringLiteral("m_encoding_2"))->trigger();
    const QString big5 = QStringLiteral("按繁体中文（Big5）读标签：这个目录的标签像是Big5文字");
    for (int row = 0; row < kBig5Titles.size(); ++row)
        QCOMPARE(toolTipOf(List2, row), big5);

    // With Big5 chosen outright there is nothing to explain, so no row has a tip.
    action(QStringLiteral("m_encoding_1"))->trigger();
    for (int row = 0; row < kBig5Titles.size(); ++row)
        QCOMPARE(toolTipOf(List2, row), QString());

    // A GBK album with one broken title: only that row says why GBK read it.
    m_album = makeAlbum(kTitles);
    // 02.mp3 gets a GBK title 甜 followed by two more bytes; under automatic detection only its row
    // has a tip.
    m_album->write("02.mp3", mp3WithTag(titleField(gbk("甜") + "\x81\x20")));
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_album->path()));
    m_sandbox->store(QStringLiteral("encoding"), QStringLiteral("auto"));
    // Reopening replaces the window, so List2 must be looked up again below.
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    List2 = list("List2");
    QCOMPARE(rowTexts(List2).at(0), newNames(kTitles).at(0));
    QCOMPARE(toolTipOf(List2, 0), QString());
    QCOMPARE(toolTipOf(List2, 1), notText + QStringLiteral("\n按简体中文（GBK）读标签：这个目录的标签不像Big5文字"));
    QCOMPARE(toolTipOf(List2, 2), QString());
}

void Form1Test::id3v2TitlesFollowTheMenuAndQuit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stores");
    QTest::newRow("menu 退出") << "menu_quit" << true;
    QTest::newRow("close box") << "close" << false;
}

// Files whose ID3v2 and ID3v1 tags hold different titles: the item picks which the names come from, and
// the next start finds the choice 退出 stored.
void Form1Test::id3v2TitlesFollowTheMenuAndQuit()
{
    QFETCH(QString, how);
    QFETCH(bool, stores);

    using kelvaro::testing::Id3Tag;
    const QStringList v2Titles = {QStringLiteral("爱你一万年"), QStringLiteral("月亮代表我的心")};
    const QStringList v1Titles = {QStringLiteral("一万年"), QStringLiteral("月亮")};
    m_album = std::make_unique<TempDir>();
    for (int i = 0; i < v2Titles.size(); ++i) {
        // Each file's ID3v2 tag holds a TIT2 frame with text encoding 0 and the GBK bytes of the
        // long title.
        const std::string v2 = id3v2Tag(Id3Tag{.frames = {textFrame("TIT2", 0, gbk(v2Titles[i].toStdString()))}});
        // The ID3v2 tag goes before MP3 data whose ID3v1 tag holds the short title, so the two
        // tags disagree.
        m_album->write(oldNames(2)[i].toStdString(), v2 + mp3WithTag(titleField(gbk(v1Titles[i].toStdString()))));
    }
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QAction *id3v2 = action(QStringLiteral("m_id3v2"));
    QVERIFY(!id3v2->isChecked());
    QCOMPARE(rowTexts(list("List2")), newNames(v1Titles));

    const RowsChanges table(list("List1")->model());
    const RowsChanges previews(list("List2")->model());
    // On, off and on again: each toggle previews once and switches the source of every name.
    for (const bool on : {true, false, true}) {
        id3v2->trigger();
        QCOMPARE(id3v2->isChecked(), on);
        QCOMPARE(rowTexts(list("List2")), newNames(on ? v2Titles : v1Titles));
    }
    QCOMPARE(previews.count(), 3);
    QCOMPARE(table.count(), 0);
    // Toggling stores nothing before 退出.
    QVERIFY(!m_sandbox->stored(QStringLiteral("id3v2")));

    if (how == QStringLiteral("menu_quit"))
        action(how)->trigger();
    else
        QVERIFY(m_window->close());
    // 退出 stores the checked state as "1"; the close box leaves the setting out.
    QCOMPARE(m_sandbox->stored(QStringLiteral("id3v2")), stores ? std::optional(QStringLiteral("1")) : std::nullopt);
    openWindow();
    QCOMPARE(action(QStringLiteral("m_id3v2"))->isChecked(), stores);
    QCOMPARE(rowTexts(list("List2")), newNames(stores ? v2Titles : v1Titles));

    // After a stored "1", unchecking and quitting must write "0" and not just leave the old value.
    if (stores) {
        action(QStringLiteral("m_id3v2"))->trigger();
        action(QStringLiteral("menu_quit"))->trigger();
        QCOMPARE(m_sandbox->stored(QStringLiteral("id3v2")), QStringLiteral("0"));
        openWindow();
        QVERIFY(!action(QStringLiteral("m_id3v2"))->isChecked());
        QCOMPARE(rowTexts(list("List2")), newNames(v1Titles));
    }
}

void Form1Test::onlyQuitStores_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stores");
    QTest::newRow("menu 退出") << "menu_quit" << true;
    QTest::newRow("button 退出") << "Com_quit" << true;
    QTest::newRow("close box") << "close" << false;
}

void Form1Test::onlyQuitStores()
{
    QFETCH(QString, how);
    QFETCH(bool, stores);

    // Every setting starts stored as "0", so the checks below can tell a stored change from an
    // untouched value.
    storeAlbum("0", "0", "0");
    // The stored folder ends in "/", to see that quitting writes it back exactly.
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_album->path()) + QStringLiteral("/"));
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Three settings change: running number, selected files only, ID3v2 first.
    action(QStringLiteral("m_setting_2_2"))->trigger();
    action(QStringLiteral("m_setting_3_1"))->trigger();
    action(QStringLiteral("m_id3v2"))->trigger();
    // The store still holds the values from before the changes.
    QCOMPARE(m_sandbox->stored(QStringLiteral("addnumber")), QStringLiteral("0"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("id3v2")), QStringLiteral("0"));

    if (how == QStringLiteral("menu_quit"))
        action(how)->trigger();
    else if (how == QStringLiteral("Com_quit"))
        QTest::mouseClick(m_window->findChild<QToolButton *>(how), Qt::LeftButton);
    else
        QVERIFY(m_window->close());

    QVERIFY(!m_window->isVisible());
    // After 退出, by menu or button, the store holds 2, 1 and 1; after the close box the zeros
    // remain.
    QCOMPARE(m_sandbox->stored(QStringLiteral("addnumber")), stores ? QStringLiteral("2") : QStringLiteral("0"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("ConvertAll")), stores ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("id3v2")), stores ? QStringLiteral("1") : QStringLiteral("0"));
    // The work folder is stored character for character, trailing "/" included.
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")),
             QString::fromStdString(m_album->path()) + QStringLiteral("/"));
}

void Form1Test::helpWindowsOpenOnce()
{
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Counts the help windows of each kind that are children of the main window.
    const auto count = [this] {
        return QList<qsizetype>{m_window->findChildren<kelvaro::ui::frmWhy *>().size(),
                                m_window->findChildren<kelvaro::ui::frmHistory *>().size(),
                                m_window->findChildren<kelvaro::ui::frmAbout *>().size()};
    };
    // Each help item is triggered twice; the second trigger must not make a second window.
    for (const char *item : {"menu_why", "menu_history", "menu_about"}) {
        action(item)->trigger();
        action(item)->trigger();
    }
    QCOMPARE(count(), (QList<qsizetype>{1, 1, 1}));
    QVERIFY(m_window->findChild<kelvaro::ui::frmAbout *>()->isVisible());
    // The main window stays enabled while a help window is open.
    QVERIFY(m_window->isEnabled());
}

void Form1Test::unusableStoreNeverStopsTheTool()
{
    // A store below a plain file can be neither read nor written, even by root.
    const std::string blocker = m_album->file("01.mp3");
    // Points the per-user INI store at a path below an existing regular file, so the store can be
    // used neither for reading nor for writing.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(blocker + "/config"));
    openWindow();
    // With no store the window falls back to the home folder and the first numbering item.
    QCOMPARE(m_window->findChild<QLabel *>("work_path")->text(), m_sandbox->home());
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Quitting must still close the window even though its settings cannot be written.
    action(QStringLiteral("menu_quit"))->trigger();
    QVERIFY(!m_window->isVisible());
}

void Form1Test::listsStayInStep()
{
    QStringList titles;
    for (int i = 0; i < 60; ++i)
        titles.append(QStringLiteral("歌%1").arg(i));
    m_album = makeAlbum(titles);
    // Running number and selected files only, so a click in List1 names just the clicked file.
    storeAlbum("2", "1");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List1 = list("List1");
    QListView *List2 = list("List2");
    QScrollBar *left = List1->verticalScrollBar();
    QScrollBar *right = List2->verticalScrollBar();
    QVERIFY(left->maximum() > 0);
    // Both lists have the same number of rows, so their scroll ranges match.
    QCOMPARE(right->maximum(), left->maximum());

    // Scrolling the left list moves the right one to the same value.
    left->setValue(left->maximum());
    QCOMPARE(right->value(), left->maximum());

    // A click low in the list: the new name appears beside the clicked file, and List2 stays there.
    const int row = 55;
    // Row 55 is the only selected file, so it is numbered 01.
    clickRow(List1, row);
    QCOMPARE(rowTexts(List2).at(row), QStringLiteral("01歌55.mp3"));
    QCOMPARE(right->value(), left->value());
    const QRect clicked = List1->visualRect(List1->model()->index(row, 0));
    const QRect named = List2->visualRect(List2->model()->index(row, 0));
    // The new name sits on the same line as the clicked file.
    QCOMPARE(named.top(), clicked.top());
    QVERIFY(List2->viewport()->rect().contains(named.center()));

    // Scrolling goes both ways: moving the right list moves the left.
    right->setValue(3);
    QCOMPARE(left->value(), 3);
    // End scrolls List1 to its last row, and List2 follows.
    QTest::keyClick(List1, Qt::Key_End);
    QCOMPARE(right->value(), left->maximum());
    // A mode change previews again without losing the scroll position.
    action(QStringLiteral("m_setting_2_0"))->trigger();
    QCOMPARE(right->value(), left->maximum());
    QCOMPARE(left->value(), left->maximum());

    // A new table starts both lists from the top.
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_path_ref"), Qt::LeftButton);
    QCOMPARE(left->value(), 0);
    QCOMPARE(right->value(), 0);
}

void Form1Test::cutNamesShowWholeInToolTips()
{
    // A fifteen-character title, given to both 02.mp3 and 03.mp3.
    const QString longTitle = QStringLiteral("月亮代表我的心月亮代表我的心月");
    // A long file name starting with markup; its tip must come back as this same text.
    const QString longFile = QStringLiteral("<b>a very long file name of a live concert recording.mp3");
    m_album = makeAlbum({QStringLiteral("甜蜜蜜"), longTitle, longTitle});
    m_album->write(longFile.toStdString(), mp3WithTag(titleField(gbk("小城故事"))));
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List1 = list("List1");
    QListView *List2 = list("List2");
    QCOMPARE(rowTexts(List1), (QStringList{"01.mp3", "02.mp3", "03.mp3", longFile}));

    QCOMPARE(toolTipOf(List2, 1), longTitle + QStringLiteral(".mp3"));
    QCOMPARE(toolTipOf(List1, 3), longFile);
    // Names that fit, or that did not change, have no tip.
    QCOMPARE(toolTipOf(List2, 0), QString());
    QCOMPARE(toolTipOf(List1, 0), QString());
    QCOMPARE(toolTipOf(List2, 3), QString());
    // Cut and left by the pass: the whole name, then why.
    QCOMPARE(toolTipOf(List2, 2), longTitle + QStringLiteral(".mp3\n前面的文件会先用这个名字，改名时会跳过它"));
}

// Each row that shows 转换失败, or whose name the pass would leave, says why in its tool tip; the reasons
// follow every pass, also the one a click in List1 makes.
void Form1Test::toolTipsSayWhy()
{
    // Ten files whose tags test one reason each: 03.mp3 gets an empty title and 05.mp3 a title
    // with "/", and 07.mp3 and 08.mp3 share a title.
    m_album = makeAlbum({QStringLiteral("月亮代表我的心"), QString(), QString(), QString(), QStringLiteral("AC/DC"),
                         QStringLiteral("在水一方"), QStringLiteral("甜蜜蜜"), QStringLiteral("甜蜜蜜"),
                         QStringLiteral("我只在乎你"), QStringLiteral("千言万语")});
    // 02.mp3 has no tag at all.
    m_album->write("02.mp3", mp3WithoutTag());
    // 04.mp3's title starts with a control character.
    m_album->write("04.mp3", mp3WithTag(titleField("\x01" + gbk("歌"))));
    // A file already carrying its title's name, which lists last.
    m_album->write("小城故事.mp3", mp3WithTag(titleField(gbk("小城故事"))));
    // A folder named as 06.mp3's new name would be takes that name; it is no row of the table, so
    // the table has 11 rows.
    std::filesystem::create_directory(m_album->file("在水一方.mp3"));
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List2 = list("List2");
    // Reads each row's tool-tip text from the model without showing any tip.
    const auto reasons = [List2] {
        QStringList tips;
        for (int row = 0; row < List2->model()->rowCount(); ++row)
            tips.append(List2->model()->index(row, 0).data(Qt::ToolTipRole).toString());
        return tips;
    };
    const QString taken = QStringLiteral("目录里已经有这个名字的文件，改名时会跳过它");
    const QString takenFirst = QStringLiteral("前面的文件会先用这个名字，改名时会跳过它");
    QStringList want = {QString(),
                        QStringLiteral("文件里没有歌曲标签"),
                        QStringLiteral("标签里没有歌名"),
                        QStringLiteral("歌名里有无法显示的字符或控制字符"),
                        QStringLiteral("新文件名含有“/”，会离开工作目录"),
                        taken,
                        QString(),
                        takenFirst,
                        QString(),
                        QString(),
                        QStringLiteral("文件已经是这个名字")};
    QCOMPARE(rowTexts(list("List1")).last(), QStringLiteral("小城故事.mp3"));
    QCOMPARE(rowTexts(List2).mid(1, 4), QStringList(4, QStringLiteral("转换失败")));
    QCOMPARE(reasons(), want);
    QCOMPARE(toolTipOf(List2, 1), want[1]);
    QCOMPARE(toolTipOf(List2, 0), QString());

    // Changed after the scan: one file gone, one a folder now. A click shows it.
    std::filesystem::remove(m_album->file("09.mp3"));
    std::filesystem::remove(m_album->file("10.mp3"));
    std::filesystem::create_directory(m_album->file("10.mp3"));
    // A click in List1 runs a new pass, which finds both changes.
    clickRow(list("List1"), 0);
    want[8] = QStringLiteral("文件已经不在了");
    // The reason ends with the system's text for EISDIR, converted with the local 8-bit encoding.
    want[9] = QStringLiteral("无法读取文件：") + QString::fromLocal8Bit(std::strerror(EISDIR));
    QCOMPARE(reasons(), want);

    // Only selected files: the rows out of scope have nothing to say until they are clicked.
    action(QStringLiteral("m_setting_3_1"))->trigger();
    // Selected files only, with nothing selected: no row has a reason.
    QCOMPARE(reasons(), QStringList(want.size()));
    clickRow(list("List1"), 1);
    QStringList selected(want.size());
    selected[1] = want[1];
    // Clicking row 1 brings back its reason alone.
    QCOMPARE(reasons(), selected);
}

// A title the ID3v2 setting would read names that menu item, as the menu shows it; a name that is the number
// alone says why the title gave nothing, instead of looking like a good name.
void Form1Test::toolTipsPointToTheFix()
{
    m_album = makeAlbum({QStringLiteral("月亮代表我的心"), QString()});
    // 01.mp3 has only an ID3v2 tag, whose TIT2 frame uses text encoding 3, and no ID3v1 tag.
    m_album->write("01.mp3", id3v2Tag({.frames = {textFrame("TIT2", 3, "甜蜜蜜")}}) + mp3WithoutTag());
    // 02.mp3 has no tag at all.
    m_album->write("02.mp3", mp3WithoutTag());
    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List2 = list("List2");
    const QString item = action(QStringLiteral("m_id3v2"))->text();
    const QString menu = m_window->findChild<QMenu *>("menu_seeting")->title();
    const QString fix =
        QStringLiteral("文件里没有ID3v1标签，但ID3v2标签里有歌名，\n勾选“%1”菜单的“%2”就会用它").arg(menu, item);
    QCOMPARE(item, QStringLiteral("优先使用ID3v2标题"));
    QCOMPARE(rowTexts(List2), QStringList(2, QStringLiteral("转换失败")));
    QCOMPARE(toolTipOf(List2, 0), fix);
    QCOMPARE(toolTipOf(List2, 1), QStringLiteral("文件里没有歌曲标签"));

    // With the old names' numbers and no usable title, each new name is the old name alone, 01.mp3
    // and 02.mp3.
    action(QStringLiteral("m_setting_2_1"))->trigger();
    QCOMPARE(rowTexts(List2), oldNames(2));
    const QString alone = QStringLiteral("没有可用的歌名：%1\n新名字只有序号，文件已经是这个名字");
    // The tip wraps the first reason, so the number-only name is not taken for a good one.
    QCOMPARE(toolTipOf(List2, 0), alone.arg(fix));
    QCOMPARE(toolTipOf(List2, 1), alone.arg(QStringLiteral("文件里没有歌曲标签")));

    // The fix the tool tip names.
    action(QStringLiteral("m_id3v2"))->trigger();
    QCOMPARE(rowTexts(List2).first(), QStringLiteral("01甜蜜蜜.mp3"));
    QCOMPARE(toolTipOf(List2, 0), QString());
}

void Form1Test::longWorkFolderShowsItsEnd()
{
    storeAlbum("0", "0");
    openWindow();
    auto *label = m_window->findChild<kelvaro::ui::PathLabel *>("work_path");
    // A short path is shown whole and has no tool tip.
    QCOMPARE(label->shownText(), label->text());
    QCOMPARE(label->toolTip(), QString());

    std::string deep = m_album->path();
    // Three more levels with long names make the path too wide for the label.
    for (const char *part : {"/很长的文件夹名字很长的文件夹名字", "/又一层很长的文件夹名字", "/最后一层"})
        deep += part;
    std::filesystem::create_directories(deep);
    const QString full = QString::fromStdString(deep);
    m_sandbox->store(QStringLiteral("lastpath"), full);
    openWindow();
    label = m_window->findChild<kelvaro::ui::PathLabel *>("work_path");
    QCOMPARE(label->text(), full);
    const QString shown = label->shownText();
    // The shown text starts with "…" (U+2026) and keeps the last folder of the path.
    QVERIFY2(shown.startsWith(QChar(0x2026)) && shown.endsWith(QStringLiteral("/最后一层")), qPrintable(shown));
    // What follows "…" is the end of the full path, unchanged.
    QVERIFY(full.endsWith(shown.mid(1)));
    QVERIFY(QFontMetrics(label->shownLine().font).horizontalAdvance(shown) <= label->contentsRect().width());
    // The tool tip holds the full path.
    QCOMPARE(shownToolTip(label->toolTip()), full);

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    action(QStringLiteral("menu_quit"))->trigger();
    // 退出 stores the full path, not the shortened one.
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")), full);
}

void Form1Test::elisionKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    // The width given to the elider is this share of the text's own width.
    QTest::addColumn<qreal>("room"); // share of the text's own width
    QTest::addColumn<bool>("elided");

    const QString path = QStringLiteral("/home/me/音乐/邓丽君/甜蜜蜜");
    // Four characters beyond 16 bits, each two UTF-16 units, so a cut can fall between the halves
    // of a pair.
    const QString astral = QStringLiteral("/音乐/") + QString::fromUcs4(U"\U00020000\U00020001\U00020002\U00020003");
    // Exactly the text's own width: nothing may be cut.
    QTest::newRow("fits exactly") << path << 1.0 << false;
    QTest::newRow("a little short") << path << 0.95 << true;
    QTest::newRow("half") << path << 0.5 << true;
    // No room at all: the result must be elided and may be empty.
    QTest::newRow("no room") << path << 0.0 << true;
    QTest::newRow("characters beyond 16 bits") << astral << 0.6 << true;
    // An empty text is never elided.
    QTest::newRow("empty") << QString() << 1.0 << false;
}

void Form1Test::elisionKeepsWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(qreal, room);
    QFETCH(bool, elided);

    const QFontMetrics metrics(kelvaro::ui::songFont(10.5));
    // The width is truncated to whole pixels: a text 200 pixels wide with a room of 0.5 gets 100.
    const int width = int(metrics.horizontalAdvance(text) * room);
    const kelvaro::ui::ElidedText result = kelvaro::ui::elideStart(text, metrics, width);
    QCOMPARE(result.elided, elided);
    if (!elided) {
        QCOMPARE(result.shown, text);
        return;
    }
    // The end of the text behind "…", never half a character, within the room when "…" itself fits.
    const QString kept = result.shown.mid(1);
    // An elided result is either empty or "…" followed by an end of the text.
    QVERIFY2(result.shown.isEmpty() || (result.shown.front() == QChar(0x2026) && text.endsWith(kept)),
             qPrintable(result.shown));
    // The kept part never starts with the second half of a surrogate pair.
    QVERIFY(kept.isEmpty() || !kept.front().isLowSurrogate());
    // The width bound holds only when "…" alone fits; with no room even "…" is too wide.
    if (metrics.horizontalAdvance(QChar(0x2026)) <= width)
        QVERIFY(metrics.horizontalAdvance(result.shown) <= width);
}

void Form1Test::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter on 刷新") << "Com_path_ref" << int(Qt::Key_Return);
    QTest::newRow("Enter on 预览") << "Com_Preview" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter on 预览") << "Com_Preview" << int(Qt::Key_Enter);
    QTest::newRow("Space on 预览") << "Com_Preview" << int(Qt::Key_Space);
    QTest::newRow("Enter on 改名") << "Com_Change" << int(Qt::Key_Return);
    QTest::newRow("Enter on 退出") << "Com_quit" << int(Qt::Key_Return);
}

void Form1Test::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);

    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The answering helper cancels the rename question, so 改名 shows one box and renames nothing.
    const BoxAnswerer boxes(false);
    const RowsChanges table(list("List1")->model());
    const RowsChanges previews(list("List2")->model());
    auto *pressed = m_window->findChild<QToolButton *>(button);
    pressed->setFocus();
    // Keypad Enter is Key_Enter together with KeypadModifier.
    QTest::keyClick(pressed, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    // 刷新 rescans once, 预览 previews once without a rescan, 改名 asks once, and 退出 closes the window
    // after storing the work folder.
    if (button == QStringLiteral("Com_path_ref"))
        QCOMPARE(table.resets(), 1);
    else if (button == QStringLiteral("Com_Preview"))
        QVERIFY(previews.count() == 1 && table.count() == 0);
    else if (button == QStringLiteral("Com_Change"))
        QCOMPARE(boxes.shown.size(), 1);
    else
        QVERIFY(!m_window->isVisible() && m_sandbox->stored(QStringLiteral("lastpath")));
}

void Form1Test::realConfirmationGuardsTheFiles_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("OK clicked") << "ok" << true;
}

// The real boxes, not the seam: Enter and Esc on the confirmation must keep every file where it is.
void Form1Test::realConfirmationGuardsTheFiles()
{
    QFETCH(QString, answer);
    QFETCH(bool, renamed);

    storeAlbum("0", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QList<ModalDriver::Action> actions;
    // Enter and Esc answer the question alone; OK also needs Return for the summary.
    if (answer == QStringLiteral("enter"))
        actions = {pressKey(Qt::Key_Return)};
    else if (answer == QStringLiteral("esc"))
        actions = {pressKey(Qt::Key_Escape)};
    else
        actions = {clickButton(QStringLiteral("确定")), pressKey(Qt::Key_Return)};
    // The driver is in place before the click that opens the question.
    const ModalDriver driver(actions);
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);

    QVERIFY(!driver.timedOut);
    QCOMPARE(driver.unexpected, 0);
    QCOMPARE(driver.seen.size(), renamed ? 2 : 1);
    const SeenBox &confirm = driver.seen[0];
    QCOMPARE(confirm.text, QStringLiteral("确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。"));
    QCOMPARE(confirm.title, QStringLiteral("确认"));
    QCOMPARE(sorted(confirm.buttons), sorted({QStringLiteral("确定"), QStringLiteral("取消")}));
    // Both Enter and Esc go to 取消, so neither renames.
    QCOMPARE(confirm.defaultButton, QStringLiteral("取消"));
    QCOMPARE(confirm.escapeButton, QStringLiteral("取消"));
    if (renamed) {
        const SeenBox &summary = driver.seen[1];
        QCOMPARE(summary.text, QStringLiteral("改名完成，共5个文件，成功转换了5文件"));
        QCOMPARE(summary.title, QStringLiteral("完成"));
        QCOMPARE(summary.buttons, QStringList{QStringLiteral("确定")});
        // The summary has one button, which both Enter and Esc press.
        QCOMPARE(summary.defaultButton, QStringLiteral("确定"));
        QCOMPARE(summary.escapeButton, QStringLiteral("确定"));
    }
    QCOMPARE(namesIn(*m_album), renamed ? sorted(newNames(kTitles)) : oldNames(kTitles.size()));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void Form1Test::namesShowByTheDisplayRule_data()
{
    QTest::addColumn<QByteArray>("name"); // of the work folder, and of its file before ".mp3"
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("甜蜜蜜") << QStringLiteral("甜蜜蜜");
    QTest::newRow("GBK") << QByteArray::fromStdString(gbk("月亮代表我的心")) << QStringLiteral("月亮代表我的心");
    // E9 9F B3 is also a GBK pair; UTF-8 wins.
    QTest::newRow("UTF-8 that is also GBK") << QByteArray("\xe9\x9f\xb3") << QStringLiteral("音");
    // The literal is split so the hex escape stops after "\xff"; written as one literal, the
    // escape would swallow the "b".
    QTest::newRow("neither") << QByteArray("a\xff"
                                           "b")
                             << QStringLiteral("a\uFFFDb");
    QTest::newRow("GBK, one byte neither")
        << QByteArray::fromStdString(gbk("歌") + "\xff") << QStringLiteral("歌\uFFFD");
}

// Each place shows a name of any bytes by one rule, and the bytes themselves still reach the files.
void Form1Test::namesShowByTheDisplayRule()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);

    // The work folder is named with the row's raw bytes, inside the album.
    const std::string folder = m_album->path() + "/" + name.toStdString();
    std::filesystem::create_directory(folder);
    const std::string file = name.toStdString() + ".mp3";
    // Inside it one file is named with the same bytes and ".mp3", with a GBK title.
    m_album->write(name.toStdString() + "/" + file, mp3WithTag(titleField(gbk("小城故事"))));
    // displayText() on its own must give the expected text.
    QCOMPARE(kelvaro::ui::displayText(name.toStdString()), shown);

    // The folder is stored as raw bytes, not as text.
    m_sandbox->store(QStringLiteral("lastpath"), QByteArray::fromStdString(folder));
    openWindow();
    const QString shownFolder = QString::fromStdString(m_album->path()) + QStringLiteral("/") + shown;
    QCOMPARE(m_window->findChild<QLabel *>("work_path")->text(), shownFolder);
    QCOMPARE(rowTexts(list("List1")), QStringList{shown + QStringLiteral(".mp3")});
    // The hidden list shows the full path by the same rule.
    QCOMPARE(rowTexts(list("List1_full")),
             QStringList{shownFolder + QStringLiteral("/") + shown + QStringLiteral(".mp3")});
    QCOMPARE(rowTexts(list("List2")), QStringList{QStringLiteral("小城故事.mp3")});

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const BoxAnswerer boxes(true);
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);
    QCOMPARE(boxes.shown.value(1).text, QStringLiteral("改名完成，共1个文件，成功转换了1文件"));
    // The renamed file exists under the raw-byte folder, so the rename used the real bytes and not
    // the shown text.
    QVERIFY(std::filesystem::exists(folder + "/小城故事.mp3"));
    QCOMPARE(rowTexts(list("List1")), QStringList{QStringLiteral("小城故事.mp3")});
}

// One Song font whose Latin letters read clearly, in the main window, its message boxes, the chooser's
// lists and the help windows.
void Form1Test::oneSongFontEverywhere()
{
    const QString song = QStringLiteral("Noto Serif CJK SC");
    // Without this font family installed the test is skipped.
    if (!QFontDatabase::families().contains(song))
        QSKIP("fonts-noto-cjk is not installed");
    QCOMPARE(QFontInfo(kelvaro::ui::songFont(10.5)).family(), song);

    openWindow();
    QCOMPARE(QFontInfo(list("List1")->font()).family(), song);
    QCOMPARE(QFontInfo(m_window->findChild<QLabel *>("work_path")->font()).family(), song);
    // Every button and the menus, whose pop-ups are windows of their own.
    const auto everyButtonIn = [&song](const QWidget *window) {
        const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (const QAbstractButton *button : buttons)
            QVERIFY2(QFontInfo(button->font()).family() == song, qPrintable(button->objectName()));
    };
    everyButtonIn(m_window.get());
    QCOMPARE(QFontInfo(m_window->menuBar()->font()).family(), song);
    const QList<QMenu *> menus = m_window->findChildren<QMenu *>();
    // At least the three menus of the bar, plus Qt's menu for items that do not fit in it.
    QVERIFY(menus.size() >= 3); // with the one for menus that do not fit in the bar
    for (const QMenu *menu : menus)
        QVERIFY2(QFontInfo(menu->font()).family() == song, qPrintable(menu->objectName()));

    QFont boxFont;
    // The driver checks the message box while it is open: the label's font, every button, and then
    // Escape closes it.
    const ModalDriver driver({[&boxFont, &everyButtonIn](QWidget *box) {
        boxFont = box->findChild<QLabel *>("qt_msgbox_label")->font();
        everyButtonIn(box);
        QTest::keyClick(box, Qt::Key_Escape);
    }});
    // The message box is opened directly, outside any menu command.
    kelvaro::ui::showMessage(m_window.get(), QStringLiteral("改名完成，共12个文件，成功转换了10文件"), QString(),
                             MessageButtons::Ok);
    QCOMPARE(driver.handled, 1);
    QCOMPARE(QFontInfo(boxFont).family(), song);
    QCOMPARE(boxFont.pointSizeF(), 10.5);

    kelvaro::engine::PosixFileSystem fs;
    // The folder chooser is built on the real file system and the album folder, and is never
    // shown.
    kelvaro::ui::WorkPathDialog chooser(fs, m_album->path());
    for (const char *name : {"Drive1", "Dir1", "Label1"})
        QCOMPARE(QFontInfo(chooser.findChild<QWidget *>(name)->font()).family(), song);
    everyButtonIn(&chooser);
    // The help windows are built on their own, without the main window.
    kelvaro::ui::frmWhy why;
    QCOMPARE(QFontInfo(why.findChild<QWidget *>("Text1")->font()).family(), song);
    kelvaro::ui::frmAbout about;
    QCOMPARE(QFontInfo(about.findChild<QWidget *>("lblTitle")->font()).family(), song);
    everyButtonIn(&about);
}

// Creates the application object Qt Test needs and runs every test slot; the .moc include gives
// Form1Test, declared in this file, its meta-object.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
