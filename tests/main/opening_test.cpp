// SPDX-License-Identifier: MIT
#include "tests/main/windowtesting.h"
#include "tests/support/mp3file.h"
#include "ui/main/commandline.h"
#include "ui/main/displaytext.h"
#include "ui/main/form1.h"
#include "ui/main/pathlabel.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace kelvaro::testing;
using kelvaro::ui::form1;

namespace {

QUrl fileUrl(const std::string &path)
{
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Drags `urls` over the middle of List1 as a file manager does, and drops them there when the window
// takes the drag. Returns whether it did.
bool dragAndDrop(form1 &window, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    auto *list = window.findChild<QListView *>("List1");
    const QPoint at = list->mapTo(&window, list->rect().center());
    QWindow *handle = window.windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &enter);
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(handle, &leave);
        return false;
    }
    QDropEvent drop(at, enter.possibleActions(), &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drop);
    return drop.isAccepted();
}

// The message that names a work folder that cannot be opened.
QString unreadable(const std::string &folder, int error)
{
    return QStringLiteral("无法打开工作目录“%1”：%2")
        .arg(kelvaro::ui::displayText(folder), QString::fromLocal8Bit(std::strerror(error)));
}

// Runs `run` with the current folder set to `folder`.
template <class Run> void inFolder(const std::string &folder, Run run)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    run();
    std::filesystem::current_path(before);
}

} // namespace

class OpeningTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void folderGivenOpensForThisRun_data();
    void folderGivenOpensForThisRun();
    void droppedFolderBecomesTheWorkFolder_data();
    void droppedFolderBecomesTheWorkFolder();
    void dropWithoutALocalFolderIsRefused();
    void anUnreadableFolderIsToldOnce();

private:
    void openWindow(const std::optional<std::string> &folder = std::nullopt);
    std::string storedPath() const
    {
        return m_sandbox->storedValue(QStringLiteral("lastpath")).toByteArray().toStdString();
    }
    const kelvaro::ui::PathLabel *workPath() const
    {
        return m_window->findChild<kelvaro::ui::PathLabel *>("work_path");
    }
    int rowCount() const { return m_window->findChild<QListView *>("List1")->model()->rowCount(); }

    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<TempDir> m_root;
    std::unique_ptr<form1> m_window;
};

void OpeningTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_root = std::make_unique<TempDir>();
    for (const std::string name : {"album", "other", "\xb8\xe8\xc7\xfa"})
        std::filesystem::create_directory(m_root->file(name));
    m_root->write("album/01.mp3", mp3WithTag(titleField(gbk("甜蜜蜜"))));
    m_root->write("album/02.mp3", mp3WithTag(titleField(gbk("小城故事"))));
    m_root->write("other/05.mp3", mp3WithTag(titleField(gbk("在水一方"))));
    m_root->write("\xb8\xe8\xc7\xfa/" + gbk("月亮.mp3"), mp3WithTag(titleField(gbk("月亮代表我的心"))));
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_root->file("other")));
}

void OpeningTest::cleanup()
{
    m_window.reset();
    m_root.reset();
    m_sandbox.reset();
}

void OpeningTest::openWindow(const std::optional<std::string> &folder)
{
    m_window = std::make_unique<form1>(folder);
    testModels(m_window.get(), {QStringLiteral("List1"), QStringLiteral("List2"), QStringLiteral("List1_full")});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void OpeningTest::folderGivenOpensForThisRun_data()
{
    QTest::addColumn<QByteArray>("given"); // as typed in the root folder
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("quit"); // false: the close box
    QTest::addColumn<QStringList>("names");

    const QByteArray gbk = "\xb8\xe8\xc7\xfa";
    QTest::newRow("absolute, 退出") << QByteArray("<root>/album") << QByteArray("album") << 2 << true
                                    << QStringList{"甜蜜蜜.mp3", "小城故事.mp3"};
    QTest::newRow("absolute, close box") << QByteArray("<root>/album") << QByteArray("album") << 2 << false
                                         << QStringList{"甜蜜蜜.mp3", "小城故事.mp3"};
    QTest::newRow("relative GBK, 退出") << gbk << gbk << 1 << true << QStringList{"月亮代表我的心.mp3"};
    QTest::newRow("relative with dots") << QByteArray("./album/") << QByteArray("album") << 2 << true
                                        << QStringList{"甜蜜蜜.mp3", "小城故事.mp3"};
    QTest::newRow("missing, 退出") << QByteArray("gone") << QByteArray("gone") << 0 << true << QStringList();
    QTest::newRow("missing, close box") << QByteArray("gone") << QByteArray("gone") << 0 << false << QStringList();
}

// The folder on the command line is this run's work folder: shown, scanned, and stored only as any work
// folder is, by 退出. One that cannot be read opens empty, and a message names it with the system's reason.
void OpeningTest::folderGivenOpensForThisRun()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, folder);
    QFETCH(int, rows);
    QFETCH(bool, quit);
    QFETCH(QStringList, names);

    std::string typed = given.toStdString();
    if (typed.starts_with("<root>"))
        typed.replace(0, 6, m_root->path());
    kelvaro::ui::CommandLine command;
    inFolder(m_root->path(), [&] { command = kelvaro::ui::parseCommandLine({typed}); });
    const std::string want = m_root->file(folder.toStdString());
    QVERIFY(command.folder == want);

    const BoxAnswerer boxes(true);
    openWindow(command.folder);
    QVERIFY(workPath()->path() == want);
    QCOMPARE(workPath()->text(), kelvaro::ui::displayText(want));
    QCOMPARE(rowCount(), rows);
    QCOMPARE(rowTexts(m_window->findChild<QListView *>("List2")), names);
    QCOMPARE(boxes.shown.size(), rows == 0 ? 1 : 0);
    if (rows == 0)
        QCOMPARE(boxes.shown[0].text, unreadable(want, ENOENT));
    QCOMPARE(storedPath(), m_root->file("other"));

    if (quit)
        m_window->findChild<QAction *>("menu_quit")->trigger();
    else
        QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(storedPath(), quit ? want : m_root->file("other"));
}

void OpeningTest::droppedFolderBecomesTheWorkFolder_data()
{
    QTest::addColumn<QStringList>("dropped"); // under the root; "web" is a web address
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("rows");

    const QString gbk = QString::fromLatin1("\xb8\xe8\xc7\xfa");
    QTest::newRow("a folder") << QStringList{"album"} << QByteArray("album") << 2;
    QTest::newRow("a file") << QStringList{"album/02.mp3"} << QByteArray("album") << 2;
    QTest::newRow("a GBK folder after a web address")
        << QStringList{"web", gbk, "album"} << QByteArray("\xb8\xe8\xc7\xfa") << 1;
    QTest::newRow("a folder that is gone") << QStringList{"gone"} << QByteArray("gone") << 0;
}

// Dropped, a folder is taken as a choice in the chooser is: stored at once, then scanned.
void OpeningTest::droppedFolderBecomesTheWorkFolder()
{
    QFETCH(QStringList, dropped);
    QFETCH(QByteArray, folder);
    QFETCH(int, rows);

    const BoxAnswerer boxes(true);
    openWindow();
    QCOMPARE(rowCount(), 1);
    auto *List1 = m_window->findChild<QListView *>("List1");
    clickRow(List1, 0);
    QList<QUrl> urls;
    for (const QString &name : dropped)
        urls.append(name == QStringLiteral("web") ? QUrl(QStringLiteral("https://example.org/album"))
                                                  : fileUrl(m_root->file(name.toLatin1().toStdString())));
    const RowsChanges table(List1->model());

    QVERIFY(dragAndDrop(*m_window, urls));
    const std::string want = m_root->file(folder.toStdString());
    QVERIFY(workPath()->path() == want);
    QCOMPARE(storedPath(), want);
    QCOMPARE(table.resets(), 1);
    QCOMPARE(rowCount(), rows);
    QVERIFY(List1->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!m_sandbox->stored(QStringLiteral("addnumber")));
    QCOMPARE(boxes.shown.size(), rows == 0 ? 1 : 0);
}

// A work folder that cannot be opened, stored or chosen, is named in a message once the window shows, and
// once each time it becomes the work folder: not again after a pass that scans it again, but after 刷新,
// which asks for it again. The path box shows it as any work folder.
void OpeningTest::anUnreadableFolderIsToldOnce()
{
    const std::string gone = m_root->file("gone");
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(gone));
    const BoxAnswerer boxes(false);
    m_window = std::make_unique<form1>();
    QTest::qWait(10);
    QVERIFY2(boxes.shown.isEmpty(), "not before the window shows");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, unreadable(gone, ENOENT));
    QCOMPARE(boxes.shown[0].title, QStringLiteral("Kelvaro"));
    QCOMPARE(workPath()->text(), kelvaro::ui::displayText(gone));
    QCOMPARE(rowCount(), 0);

    for (const char *item : {"m_preview", "m_setting_2_1", "m_change"})
        m_window->findChild<QAction *>(item)->trigger();
    QCOMPARE(boxes.shown.size(), 2); // the rename pass's own question, and no second message
    QCOMPARE(boxes.shown[1].buttons, kelvaro::ui::MessageButtons::OkCancel);

    QTest::mouseClick(m_window->findChild<QWidget *>("Com_path_ref"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 3);
    QCOMPARE(boxes.shown[2].text, unreadable(gone, ENOENT));

    // A folder that can be read in between: the unreadable one is told again when it comes back.
    QVERIFY(dragAndDrop(*m_window, {fileUrl(m_root->file("album"))}));
    QCOMPARE(boxes.shown.size(), 3);
    QVERIFY(dragAndDrop(*m_window, {fileUrl(gone)}));
    QCOMPARE(boxes.shown.size(), 4);
    QCOMPARE(boxes.shown[3].text, unreadable(gone, ENOENT));
    QVERIFY(workPath()->path() == gone);
}

// The drag shows it cannot drop, and a drop that comes all the same changes nothing.
void OpeningTest::dropWithoutALocalFolderIsRefused()
{
    openWindow();
    const QList<QUrl> web = {QUrl(QStringLiteral("https://example.org/album")),
                             QUrl(QStringLiteral("smb://server/music"))};
    QVERIFY(!dragAndDrop(*m_window, web));

    QMimeData data;
    data.setUrls(web);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(workPath()->path() == m_root->file("other"));
    QCOMPARE(storedPath(), m_root->file("other"));
    QCOMPARE(rowCount(), 1);
}

QTEST_MAIN(OpeningTest)
#include "opening_test.moc"
