// SPDX-License-Identifier: MIT
// Drops made as a user makes them: a real drag, started in another window as a file manager starts one,
// carried by the mouse onto the main window and let go there.
#include "tests/main/windowtesting.h"
#include "tests/support/mp3file.h"
#include "ui/main/form1.h"
#include "ui/main/pathlabel.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDrag>
#include <QGuiApplication>
#include <QListView>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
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

// Drags `urls` from a window of its own, as another program would, and lets go over `target` at `at` (its
// middle by default). The mouse goes to the source window, which holds the pointer during a drag as X gives
// it; `owner` makes the source a window of `owner`'s, so that a modal box does not block it as it would not
// block another program. Returns what the drop came to: Qt::IgnoreAction when the target refused it.
Qt::DropAction dragOnto(QWidget *target, const QList<QUrl> &urls, std::optional<QPoint> at = std::nullopt,
                        QWidget *owner = nullptr)
{
    QWidget source(owner, Qt::Window);
    source.setGeometry(10, 10, 60, 60);
    source.show();
    if (!QTest::qWaitForWindowExposed(&source))
        return Qt::IgnoreAction;
    QCursor::setPos(source.mapToGlobal(source.rect().center()));

    QWindow *hand = source.windowHandle();
    const QPoint over = target->mapToGlobal(at.value_or(target->rect().center()));
    // The mouse moves while the drag's own loop runs, as the hand of a user does.
    QTimer::singleShot(0, hand, [hand, over] {
        QTest::mouseMove(hand, hand->mapFromGlobal(over - QPoint(5, 5)));
        QTest::mouseMove(hand, hand->mapFromGlobal(over));
        QTest::mouseRelease(hand, Qt::LeftButton, {}, hand->mapFromGlobal(over));
    });
    auto *drag = new QDrag(&source);
    auto *data = new QMimeData;
    data->setUrls(urls);
    drag->setMimeData(data);
    return drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

} // namespace

class DropTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aFolderDropsOnEveryPart_data();
    void aFolderDropsOnEveryPart();
    void aWebAddressIsRefused();
    void nothingDropsWhileABoxIsOpen();

private:
    std::string workFolder() const { return m_window->findChild<kelvaro::ui::PathLabel *>("work_path")->path(); }
    int rowCount() const { return m_window->findChild<QListView *>("List1")->model()->rowCount(); }

    std::unique_ptr<Sandbox> m_sandbox;
    std::unique_ptr<TempDir> m_root;
    std::unique_ptr<form1> m_window;
};

void DropTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        QSKIP("the offscreen platform has no drag and drop (a drag ends at once): run under xvfb-run, as ctest does");
}

void DropTest::init()
{
    m_sandbox = std::make_unique<Sandbox>();
    m_root = std::make_unique<TempDir>();
    for (const char *name : {"album", "other"})
        std::filesystem::create_directory(m_root->file(name));
    m_root->write("album/01.mp3", mp3WithTag(titleField(gbk("甜蜜蜜"))));
    m_root->write("album/02.mp3", mp3WithTag(titleField(gbk("小城故事"))));
    m_root->write("other/05.mp3", mp3WithTag(titleField(gbk("在水一方"))));
    m_sandbox->store(QStringLiteral("lastpath"), QString::fromStdString(m_root->file("other")));
    m_window = std::make_unique<form1>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void DropTest::cleanup()
{
    m_window.reset();
    m_root.reset();
    m_sandbox.reset();
}

void DropTest::aFolderDropsOnEveryPart_data()
{
    QTest::addColumn<QString>("part");
    for (const char *part :
         {"List1", "List2", "Label1", "work_path", "Image1", "Com_path_ref", "Com_quit", "Com_Preview", "Com_Change"})
        QTest::newRow(part) << QString::fromLatin1(part);
}

// Wherever on the window it lands, a dropped folder is the new work folder: stored and scanned.
void DropTest::aFolderDropsOnEveryPart()
{
    QFETCH(QString, part);
    QWidget *target = m_window->findChild<QWidget *>(part);
    QVERIFY(target);
    QCOMPARE(dragOnto(target, {fileUrl(m_root->file("album"))}), Qt::CopyAction);
    QCOMPARE(workFolder(), m_root->file("album"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")), QString::fromStdString(m_root->file("album")));
    QCOMPARE(rowCount(), 2);
    QVERIFY(m_window->isVisible());
}

void DropTest::aWebAddressIsRefused()
{
    QCOMPARE(dragOnto(m_window->findChild<QWidget *>("List1"), {QUrl(QStringLiteral("https://example.org/album"))}),
             Qt::IgnoreAction);
    QCOMPARE(workFolder(), m_root->file("other"));
    QCOMPARE(m_sandbox->stored(QStringLiteral("lastpath")), QString::fromStdString(m_root->file("other")));
    QCOMPARE(rowCount(), 1);
}

// While a box waits for an answer, the window behind it takes no drop: the box's question still stands
// for the folder it was asked about.
void DropTest::nothingDropsWhileABoxIsOpen()
{
    Qt::DropAction dropped = Qt::CopyAction;
    ModalDriver driver({[&](QWidget *box) {
        // Near List1's corner: the box stands over the window's middle.
        auto *List1 = m_window->findChild<QListView *>("List1");
        QCOMPARE(QApplication::topLevelAt(List1->mapToGlobal(QPoint(10, 10))), m_window.get());
        dropped = dragOnto(List1, {fileUrl(m_root->file("album"))}, QPoint(10, 10), box);
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
    }});
    QTest::mouseClick(m_window->findChild<QWidget *>("Com_Change"), Qt::LeftButton);
    QCOMPARE(driver.handled, 1);
    QVERIFY(!driver.timedOut);
    QCOMPARE(dropped, Qt::IgnoreAction);
    QCOMPARE(workFolder(), m_root->file("other"));
    QCOMPARE(rowCount(), 1);
}

QTEST_MAIN(DropTest)
#include "drop_test.moc"
