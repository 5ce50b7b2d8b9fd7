// SPDX-License-Identifier: MIT
#include "tests/main/windowtesting.h"
#include "tests/support/mp3file.h"
#include "ui/info/frmabout.h"
#include "ui/info/frmhistory.h"
#include "ui/info/frmwhy.h"
#include "ui/main/form1.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <memory>

using namespace kelvaro::testing;
using kelvaro::ui::form1;
using kelvaro::ui::MessageButtons;

namespace {

const QStringList kTitles = {QStringLiteral("月亮代表我的心"), QStringLiteral("甜蜜蜜"), QStringLiteral("小城故事"),
                             QStringLiteral("我只在乎你"), QStringLiteral("在水一方")};

QString number(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QStringList newNames(const QStringList &titles)
{
    QStringList names;
    for (const QString &title : titles)
        names.append(title + QStringLiteral(".mp3"));
    return names;
}

QStringList oldNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(number(i) + QStringLiteral(".mp3"));
    return names;
}

QStringList namesIn(const TempDir &dir)
{
    QStringList names;
    for (const std::string &name : dir.names())
        names.append(QString::fromStdString(name));
    names.sort();
    return names;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class Form1Test : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void startsFromTheStore_data();
    void startsFromTheStore();
    void placesAndMenusAsDesigned();
    void tabVisitsListsAndButtons();
    void modeChangesRerunThePreview();
    void selectedScopeFollowsClicksInList1();
    void renamesAfterConfirmation_data();
    void renamesAfterConfirmation();
    void onlyQuitStores_data();
    void onlyQuitStores();
    void helpWindowsOpenOnce();
    void unusableStoreNeverStopsTheTool();

private:
    void openWindow();
    QListView *list(const char *name) const { return m_window->findChild<QListView *>(name); }
    QAction *action(const QString &name) const { return m_window->findChild<QAction *>(name); }
    int checkedOf(const QString &array, int items) const;
    void storeAlbum(const QString &addnumber, const QString &convertAll);

    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<TempDir> m_album;
    std::unique_ptr<form1> m_window;
};

void Form1Test::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_album = makeAlbum(kTitles);
}

void Form1Test::cleanup()
{
    m_window.reset();
    m_album.reset();
    m_sandbox.reset();
}

void Form1Test::openWindow()
{
    m_window = std::make_unique<form1>();
    testModels(m_window.get(), {QStringLiteral("List1"), QStringLiteral("List2"), QStringLiteral("List1_full")});
}

// The checked index of a menu array; -1 for none, -2 for more than one.
int Form1Test::checkedOf(const QString &array, int items) const
{
    int checked = -1;
    for (int i = 0; i < items; ++i) {
        if (action(array + QStringLiteral("_%1").arg(i))->isChecked())
            checked = checked == -1 ? i : -2;
    }
    return checked;
}

void Form1Test::storeAlbum(const QString &addnumber, const QString &convertAll)
{
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_album->path()));
    m_sandbox->store(QStringLiteral("addnumber"), addnumber);
    m_sandbox->store(QStringLiteral("ConvertAll"), convertAll);
}

void Form1Test::startsFromTheStore_data()
{
    QTest::addColumn<bool>("stored"); // false: nothing at all in the store
    QTest::addColumn<QString>("addnumber");
    QTest::addColumn<QString>("convertAll");
    QTest::addColumn<int>("numbering");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("preview");

    QStringList numbered;
    for (int i = 0; i < kTitles.size(); ++i)
        numbered.append(number(i + 1) + kTitles[i] + QStringLiteral(".mp3"));

    QTest::newRow("nothing stored") << false << ""
                                    << "" << 0 << 0 << QStringList{QStringLiteral("家.mp3")};
    QTest::newRow("1 and 0") << true << "1"
                             << "0" << 1 << 0 << numbered;
    QTest::newRow("2 and 1") << true << "2"
                             << "1" << 2 << 1 << QStringList(kTitles.size(), QStringLiteral(" "));
    QTest::newRow("out of range") << true << "3"
                                  << "-1" << 0 << 0 << newNames(kTitles);
    QTest::newRow("not numbers") << true << "two"
                                 << "" << 0 << 0 << newNames(kTitles);
    QTest::newRow("beyond 16 bits") << true << "65538"
                                    << "99999999999" << 0 << 0 << newNames(kTitles);
}

void Form1Test::startsFromTheStore()
{
    QFETCH(bool, stored);
    QFETCH(QString, addnumber);
    QFETCH(QString, convertAll);
    QFETCH(int, numbering);
    QFETCH(int, scope);
    QFETCH(QStringList, preview);

    if (stored)
        storeAlbum(addnumber, convertAll);
    else
        m_sandbox->homeDir().write("home.mp3", mp3WithTag(titleField(gbk("家"))));
    openWindow();

    const QString folder = stored ? QString::fromStdString(m_album->path()) : m_sandbox->home();
    QCOMPARE(m_window->findChild<QLabel *>("work_path")->text(), folder);
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), numbering);
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), scope);
    QCOMPARE(rowTexts(list("List2")), preview);
    QCOMPARE(list("List1_full")->model()->rowCount(), preview.size());
    QVERIFY(!m_sandbox->stored(QStringLiteral("addnumber")) || stored);
}

void Form1Test::placesAndMenusAsDesigned()
{
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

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
        QCOMPARE(widget->isVisible(), QByteArray(control.name) != "List1_full");
    }
    QCOMPARE(m_window->centralWidget()->size(), QSize(470, 337));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kelvaro"));
    QVERIFY(!(m_window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(m_window->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(m_window->findChild<QLabel *>("Label1")->font().pointSizeF(), 10.5);
    for (const char *name : {"Com_path_ref", "Com_quit", "Com_Preview", "Com_Change", "work_path"})
        QCOMPARE(m_window->findChild<QWidget *>(name)->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(list("List1")->selectionMode(), QAbstractItemView::MultiSelection);

    // Each menu's items in order; "-" is a separator.
    const QList<QPair<QString, QStringList>> menus = {
        {QStringLiteral("menu_file 文件"), {"m_preview 预览", "m_change 改名", "a1 -", "menu_quit 退出", "a2 -"}},
        {QStringLiteral("menu_seeting 设置"),
         {"m_setting_1 设置工作路径", "a3 -", "m_setting_2_0 不在歌名后加数字", "m_setting_2_1 采用原文件名后两位数字",
          "m_setting_2_2 电脑顺序编排后两位数字", "a4 -", "m_setting_3_0 转换选目录中所有的文件",
          "m_setting_3_1 转换目录中选定文件"}},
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
            QVERIFY(item->shortcut().isEmpty());
            QCOMPARE(item->isCheckable(), item->objectName().startsWith(QStringLiteral("m_setting_")) &&
                                              item->objectName() != QStringLiteral("m_setting_1"));
        }
        QCOMPARE(items, menus[m].second);
    }
    QVERIFY(!action(QStringLiteral("a2"))->menu() &&
            !m_window->findChild<QMenu *>("menu_file")->separatorsCollapsible());
}

void Form1Test::tabVisitsListsAndButtons()
{
    openWindow();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    const QStringList want = {"Com_path_ref", "List1",    "List2",       "Com_Preview",
                              "Com_Change",   "Com_quit", "Com_path_ref"};
    QCOMPARE(visited, want);
}

void Form1Test::modeChangesRerunThePreview()
{
    storeAlbum("0", "0");
    openWindow();
    QSignalSpy previews(list("List2")->model(), &QAbstractItemModel::modelReset);
    const QStringList plain = newNames(kTitles);
    QCOMPARE(rowTexts(list("List2")), plain);

    action(QStringLiteral("m_setting_2_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 1);
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("01月亮代表我的心.mp3"));
    action(QStringLiteral("m_setting_2_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 1);
    action(QStringLiteral("m_setting_2_0"))->trigger();
    QCOMPARE(rowTexts(list("List2")), plain);

    action(QStringLiteral("m_setting_3_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), 1);
    QCOMPARE(rowTexts(list("List2")), QStringList(kTitles.size(), QStringLiteral(" ")));
    action(QStringLiteral("m_setting_3_1"))->trigger();
    QCOMPARE(checkedOf(QStringLiteral("m_setting_3"), 2), 1);
    action(QStringLiteral("m_setting_3_0"))->trigger();
    QCOMPARE(rowTexts(list("List2")), plain);
    QCOMPARE(previews.size(), 6);

    // Nothing is cached: the preview reads the tags again.
    m_album->write("01.mp3", mp3WithTag(titleField(gbk("新歌"))));
    action(QStringLiteral("m_preview"))->trigger();
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("新歌.mp3"));
    m_album->write("01.mp3", mp3WithTag(titleField(gbk("旧歌"))));
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Preview"), Qt::LeftButton);
    QCOMPARE(rowTexts(list("List2")).first(), QStringLiteral("旧歌.mp3"));
    QCOMPARE(previews.size(), 8);
}

void Form1Test::selectedScopeFollowsClicksInList1()
{
    storeAlbum("2", "0");
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QListView *List1 = list("List1");
    QSignalSpy previews(list("List2")->model(), &QAbstractItemModel::modelReset);

    clickRow(List1, 2);
    QCOMPARE(previews.size(), 1); // scope 0: the click previews, the names stay
    QCOMPARE(rowTexts(list("List2")).at(2), QStringLiteral("03小城故事.mp3"));

    action(QStringLiteral("m_setting_3_1"))->trigger();
    const QString blank = QStringLiteral(" ");
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, "01小城故事.mp3", blank, blank}));
    clickRow(List1, 4);
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, "01小城故事.mp3", blank, "02在水一方.mp3"}));
    clickRow(List1, 2);
    QCOMPARE(rowTexts(list("List2")), (QStringList{blank, blank, blank, blank, "01在水一方.mp3"}));

    // The space bar toggles the current row; shifted clicks and drags toggle one row, never a range, and
    // each click of a double click toggles.
    QTest::keyClick(List1, Qt::Key_Home);
    QCOMPARE(List1->currentIndex().row(), 0);
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(List1, Qt::Key_Space);
    QCOMPARE(rowTexts(list("List2")), (QStringList{"01月亮代表我的心.mp3", blank, blank, blank, "02在水一方.mp3"}));
    QTest::mouseClick(List1->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      List1->visualRect(List1->model()->index(3, 0)).center());
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(List1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 3);
    const auto centre = [List1](int row) { return List1->visualRect(List1->model()->index(row, 0)).center(); };
    QTest::mousePress(List1->viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseMove(List1->viewport(), centre(2));
    QTest::mouseRelease(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 4);
    QTest::mouseClick(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QTest::mouseDClick(List1->viewport(), Qt::LeftButton, {}, centre(2));
    QCOMPARE(List1->selectionModel()->selectedRows().size(), 4);
    QCOMPARE(rowTexts(list("List2")).mid(1, 3), (QStringList{"02甜蜜蜜.mp3", blank, "03我只在乎你.mp3"}));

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

    QStringList oneRenamed = oldNames(kTitles.size());
    oneRenamed[1] = QStringLiteral("甜蜜蜜.mp3");
    QTest::newRow("OK, every file") << true << 0 << sorted(newNames(kTitles)) << "改名完成，共5个文件，成功转换了5文件";
    QTest::newRow("OK, the selected file") << true << 1 << sorted(oneRenamed) << "改名完成，共1个文件，成功转换了1文件";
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
    clickRow(list("List1"), 1);
    const BoxAnswerer boxes(ok);
    QTest::mouseClick(m_window->findChild<QToolButton *>("Com_Change"), Qt::LeftButton);

    QCOMPARE(boxes.shown.size(), ok ? 2 : 1);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("确实要进行文件改名？这是不可逆转的操作！"));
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
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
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

    storeAlbum("0", "0");
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_album->path()) + QStringLiteral("/"));
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    action(QStringLiteral("m_setting_2_2"))->trigger();
    action(QStringLiteral("m_setting_3_1"))->trigger();
    QCOMPARE(m_sandbox->stored(QStringLiteral("addnumber")), QStringLiteral("0"));

    if (how == QStringLiteral("menu_quit"))
        action(how)->trigger();
    else if (how == QStringLiteral("Com_quit"))
        QTest::mouseClick(m_window->findChild<QToolButton *>(how), Qt::LeftButton);
    else
        QVERIFY(m_window->close());

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_sandbox->stored(QStringLiteral("addnumber")), stores ? QStringLiteral("2") : QStringLiteral("0"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("ConvertAll")), stores ? QStringLiteral("1") : QStringLiteral("0"));
    // The work folder is stored character for character, trailing "/" included.
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")),
             QString::fromStdString(m_album->path()) + QStringLiteral("/"));
}

void Form1Test::helpWindowsOpenOnce()
{
    openWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const auto count = [this] {
        return QList<qsizetype>{m_window->findChildren<kelvaro::ui::frmWhy *>().size(),
                                m_window->findChildren<kelvaro::ui::frmHistory *>().size(),
                                m_window->findChildren<kelvaro::ui::frmAbout *>().size()};
    };
    for (const char *item : {"menu_why", "menu_history", "menu_about"}) {
        action(item)->trigger();
        action(item)->trigger();
    }
    QCOMPARE(count(), (QList<qsizetype>{1, 1, 1}));
    QVERIFY(m_window->findChild<kelvaro::ui::frmAbout *>()->isVisible());
    QVERIFY(m_window->isEnabled());
}

void Form1Test::unusableStoreNeverStopsTheTool()
{
    // A store below a plain file can be neither read nor written, even by root.
    const std::string blocker = m_album->file("01.mp3");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(blocker + "/config"));
    openWindow();
    QCOMPARE(m_window->findChild<QLabel *>("work_path")->text(), m_sandbox->home());
    QCOMPARE(checkedOf(QStringLiteral("m_setting_2"), 3), 0);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    action(QStringLiteral("menu_quit"))->trigger();
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
