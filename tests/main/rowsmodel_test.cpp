// SPDX-License-Identifier: MIT
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "ui/main/rowreason.h"
#include "ui/main/rowsmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using kelvaro::engine::ReadingNote;
using kelvaro::engine::RowFact;
using kelvaro::engine::RowStatus;
using kelvaro::ui::RowsModel;

// Registers RowStatus and ReadingNote with the meta-type system so QTest can hold them in data
// columns and QFETCH can read them back.
Q_DECLARE_METATYPE(RowStatus)
Q_DECLARE_METATYPE(ReadingNote)

namespace {

// Gives count distinct names, 0.mp3 upward, so rows differ by name; a count of 0 gives an empty
// vector.
std::vector<std::string> numberedNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(std::to_string(i) + ".mp3");
    return names;
}

// Reads a row's display-role text through a model index, as a view would.
QString textOf(const RowsModel &model, int row)
{
    return model.index(row).data().toString();
}

} // namespace

// Each test builds its own RowsModel. Most attach a QAbstractItemModelTester in QtTest mode, so
// any breach of the item model rules while rows are set or updated fails the test.
class RowsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowByTheDisplayRule();
    void updateKeepsTheTextOfUnchangedRows();
    void viewKeepsItsPlaceOnlyForTheSameRows_data();
    void viewKeepsItsPlaceOnlyForTheSameRows();
    void reasonsInWords_data();
    void reasonsInWords();
    void toolTipsFollowTheFacts();
    void notesFollowTheReasons_data();
    void notesFollowTheReasons();
    void notesRideWithTheRows();
    void toolTipJoinsWholeTextAndReason_data();
    void toolTipJoinsWholeTextAndReason();
};

void RowsModelTest::rowsShowByTheDisplayRule()
{
    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The second name is given as raw bytes rather than as the text it is compared to, so the
    // shown text must come from the display rule, not from a plain copy of the bytes.
    model.setRows({"01.mp3", "\xd4\xc2\xc1\xc1.mp3", "甜蜜蜜.mp3"});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(textOf(model, 1), QStringLiteral("月亮.mp3"));
    QCOMPARE(textOf(model, 2), QStringLiteral("甜蜜蜜.mp3"));
}

// A preview mostly repeats its rows: an unchanged row keeps the very text it had, a changed row is shown
// anew.
void RowsModelTest::updateKeepsTheTextOfUnchangedRows()
{
    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows({"a.mp3", "\xb8\xe8.mp3", " "});
    // Copies of the shown texts, kept so that isSharedWith can later tell whether the model handed
    // back the very same string data or only an equal new string.
    const QString before[] = {textOf(model, 0), textOf(model, 1), textOf(model, 2)};

    // An update of the same number of rows must not reset the model. It must signal the changes in
    // one dataChanged, even though only one row differs.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.updateRows({"a.mp3", "\xd4\xc2.mp3", " "});
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(textOf(model, 1), QStringLiteral("月.mp3"));
    // Shared storage proves the unchanged rows kept their QString itself; the changed row must
    // hold a new one.
    QVERIFY(textOf(model, 0).isSharedWith(before[0]));
    QVERIFY(textOf(model, 2).isSharedWith(before[2]));
    QVERIFY(!textOf(model, 1).isSharedWith(before[1]));

    // The row changed back: shown anew again, not left at the text of the pass before.
    model.updateRows({"a.mp3", "\xb8\xe8.mp3", " "});
    QCOMPARE(textOf(model, 1), QStringLiteral("歌.mp3"));
}

void RowsModelTest::viewKeepsItsPlaceOnlyForTheSameRows_data()
{
    // Before the pass the view holds 200 rows, with row 150 selected and centred. Only an update
    // to exactly the same count keeps the selection and the scroll place. One row more, no rows at
    // all, or a new table through setRows with the same count all drop them.
    QTest::addColumn<bool>("update"); // false: setRows
    QTest::addColumn<int>("rows");    // after the pass; before it there are 200
    QTest::addColumn<bool>("keeps");
    QTest::newRow("update, same rows") << true << 200 << true;
    QTest::newRow("update, one row more") << true << 201 << false;
    QTest::newRow("update, no rows") << true << 0 << false;
    QTest::newRow("new table, same count") << false << 200 << false;
}

// Clicking a row re-runs the preview: the view must stay where it is, with the row still selected. A new
// table starts over.
void RowsModelTest::viewKeepsItsPlaceOnlyForTheSameRows()
{
    QFETCH(bool, update);
    QFETCH(int, rows);
    QFETCH(bool, keeps);

    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(numberedNames(200));
    QListView view;
    view.setModel(&model);
    // MultiSelection lets the test select a row directly through the selection model without a
    // click changing anything else.
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Centring row 150 moves the scroll bar off zero, checked next, so a jump back to the top
    // would show as a different value.
    view.selectionModel()->select(model.index(150), QItemSelectionModel::Select);
    view.scrollTo(model.index(150), QAbstractItemView::PositionAtCenter);
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    std::vector<std::string> names = numberedNames(rows);
    // When row 150 still exists its name changes, so the kept selection must survive a new text on
    // the selected row itself.
    if (rows > 150)
        names[150] = "renamed.mp3";
    if (update)
        model.updateRows(names);
    else
        model.setRows(names);
    // Lets the view handle the model's signals before its selection and scroll bar are read.
    QApplication::processEvents();

    QCOMPARE(model.rowCount(), rows);
    if (rows > 150)
        QCOMPARE(textOf(model, 150), QStringLiteral("renamed.mp3"));
    QCOMPARE(view.selectionModel()->isSelected(model.index(150)), keeps);
    // Exactly one selected index when the place is kept and none otherwise, so a dropped place
    // clears the selection rather than moving it to another row.
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), keeps ? 1 : 0);
    // The scroll value is compared only when the place is kept; after a reset the view may scroll
    // anywhere.
    if (keeps)
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
}

void RowsModelTest::reasonsInWords_data()
{
    // Each row pairs a RowFact with the text rowReason must give. Out-of-scope rows and plain
    // Renamed rows give an empty string. Unreadable and Refused append the system's wording of
    // their error, decoded as local 8-bit.
    QTest::addColumn<bool>("inScope");
    QTest::addColumn<RowStatus>("status");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    // Why the title gave nothing, for a name that is the number alone; -1 for any other row.
    QTest::addColumn<int>("numberAlone");

    const QString eacces = QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("renamed") << true << RowStatus::Renamed << 0 << QString() << -1;
    QTest::newRow("out of scope") << false << RowStatus::NoTag << 0 << QString() << -1;
    QTest::newRow("already named") << true << RowStatus::AlreadyNamed << 0 << "文件已经是这个名字" << -1;
    QTest::newRow("name taken") << true << RowStatus::NameTaken << 0 << "目录里已经有这个名字的文件，改名时会跳过它"
                                << -1;
    QTest::newRow("taken by an earlier row")
        << true << RowStatus::NameTakenByEarlierRow << 0 << "前面的文件会先用这个名字，改名时会跳过它" << -1;
    QTest::newRow("leaves the folder") << true << RowStatus::LeavesFolder << 0 << "新文件名含有“/”，会离开工作目录"
                                       << -1;
    QTest::newRow("no tag") << true << RowStatus::NoTag << 0 << "文件里没有歌曲标签" << -1;
    QTest::newRow("no title") << true << RowStatus::NoTitle << 0 << "标签里没有歌名" << -1;
    QTest::newRow("not text") << true << RowStatus::NotText << 0 << "歌名里有无法显示的字符或控制字符" << -1;
    QTest::newRow("unreadable") << true << RowStatus::Unreadable << EACCES << "无法读取文件：" + eacces << -1;
    QTest::newRow("unreadable, another error")
        << true << RowStatus::Unreadable << EIO << "无法读取文件：" + QString::fromLocal8Bit(std::strerror(EIO)) << -1;
    QTest::newRow("gone") << true << RowStatus::Gone << 0 << "文件已经不在了" << -1;
    QTest::newRow("refused") << true << RowStatus::Refused << EACCES << "系统拒绝改名：" + eacces << -1;
    QTest::newRow("under two names") << true << RowStatus::LeftUnderTwoNames << 0 << "文件同时留在旧名和新名下" << -1;
    QTest::newRow("changed since") << true << RowStatus::Changed << 0 << "预览之后文件变了，改名时会跳过它" << -1;
    // The ID3v2 hint spans two lines and is reused inside the number-alone cases, after 没有可用的歌名：.
    const QString fix =
        QStringLiteral("文件里没有ID3v1标签，但ID3v2标签里有歌名，\n勾选“设置”菜单的“优先使用ID3v2标题”就会用它");
    QTest::newRow("title only in ID3v2") << true << RowStatus::OnlyId3v2Title << 0 << fix << -1;
    // A number-alone reason is built as the title's failure after 没有可用的歌名：, then a line 新名字只有序号,
    // then the row's own status reason. That reason is joined with a comma for AlreadyNamed and on
    // a new line for NameTaken, and nothing is added for Renamed.
    QTest::newRow("number alone, no tag")
        << true << RowStatus::Renamed << 0 << "没有可用的歌名：文件里没有歌曲标签\n新名字只有序号"
        << int(RowStatus::NoTag);
    QTest::newRow("number alone, title only in ID3v2, named so already")
        << true << RowStatus::AlreadyNamed << 0 << "没有可用的歌名：" + fix + "\n新名字只有序号，文件已经是这个名字"
        << int(RowStatus::OnlyId3v2Title);
    const QString taken = QStringLiteral("目录里已经有这个名字的文件，改名时会跳过它");
    QTest::newRow("number alone, name taken")
        << true << RowStatus::NameTaken << 0
        << "没有可用的歌名：歌名里有无法显示的字符或控制字符\n新名字只有序号\n" + taken << int(RowStatus::NotText);
    // Being out of scope outweighs numberAlone: the reason stays empty even though a title failure
    // is given.
    QTest::newRow("number alone, out of scope")
        << false << RowStatus::Renamed << 0 << QString() << int(RowStatus::NoTitle);
}

void RowsModelTest::reasonsInWords()
{
    QFETCH(bool, inScope);
    QFETCH(RowStatus, status);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QFETCH(int, numberAlone);
    RowFact fact{inScope, status, error};
    // numberAlone stays unset for rows with -1, so those facts stand for a name the title gave.
    if (numberAlone >= 0)
        fact.numberAlone = RowStatus(numberAlone);
    QCOMPARE(kelvaro::ui::rowReason(fact), reason);
}

// The reasons ride with the rows: each pass hands over its facts with them, and a row without a reason
// has no tool tip at all.
void RowsModelTest::toolTipsFollowTheFacts()
{
    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto tip = [&model](int row) { return model.index(row).data(Qt::ToolTipRole); };
    // Facts ride beside the names, one per row. A row whose reason is empty, in scope and Renamed
    // or out of scope, gets an invalid QVariant for ToolTipRole, not an empty string.
    model.setRows({"a.mp3", "b.mp3", "c.mp3"},
                  {{true, RowStatus::Renamed, 0}, {true, RowStatus::NoTag, 0}, {false, RowStatus::Renamed, 0}});
    QVERIFY(!tip(0).isValid());
    QCOMPARE(tip(1).toString(), QStringLiteral("文件里没有歌曲标签"));
    QVERIFY(!tip(2).isValid());

    // A preview: one change for names and reasons alike, so a view repaints once.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Names stay the same but every fact differs, and row 2 comes into scope. The one dataChanged
    // must still carry the changed tips.
    model.updateRows({"a.mp3", "b.mp3", "c.mp3"},
                     {{true, RowStatus::Gone, 0}, {true, RowStatus::Renamed, 0}, {true, RowStatus::Renamed, 0}});
    QCOMPARE(changes.size(), 1);
    // The third argument of dataChanged is the role list; ToolTipRole must be in it, or a view
    // would keep showing the old tips.
    QVERIFY(changes[0][2].value<QList<int>>().contains(Qt::ToolTipRole));
    QCOMPARE(tip(0).toString(), QStringLiteral("文件已经不在了"));
    QVERIFY(!tip(1).isValid());

    // setRows without facts drops the earlier ones, so row 0, last Gone, has no tip.
    model.setRows({"a.mp3", "b.mp3"});
    QVERIFY(!tip(0).isValid());
}

void RowsModelTest::notesFollowTheReasons_data()
{
    QTest::addColumn<bool>("inScope");
    QTest::addColumn<RowStatus>("status");
    // -1 leaves numberAlone unset; otherwise it is the status the title gave, as in
    // reasonsInWords.
    QTest::addColumn<int>("numberAlone"); // -1: the title gave the name
    QTest::addColumn<ReadingNote>("note");
    QTest::addColumn<QString>("reason");

    const QString looks =
        QStringLiteral("标签里的文字像是繁体中文（Big5），\n在“设置”菜单选“繁体中文（Big5）”或“自动识别”就会按它读");
    const QString big5 = QStringLiteral("按繁体中文（Big5）读标签：这个目录的标签像是Big5文字");
    const QString gbk = QStringLiteral("按简体中文（GBK）读标签：这个目录的标签不像Big5文字");
    const QString notText = QStringLiteral("歌名里有无法显示的字符或控制字符");
    // A Renamed row with no note has no reason, and with a note the note stands alone. For any
    // other in-scope status, the note follows the reason on its own line.
    QTest::newRow("renamed, no note") << true << RowStatus::Renamed << -1 << ReadingNote::None << QString();
    QTest::newRow("renamed, looks like Big5") << true << RowStatus::Renamed << -1 << ReadingNote::LooksBig5 << looks;
    QTest::newRow("renamed, read as Big5") << true << RowStatus::Renamed << -1 << ReadingNote::ReadAsBig5 << big5;
    QTest::newRow("not text, looks like Big5")
        << true << RowStatus::NotText << -1 << ReadingNote::LooksBig5 << notText + "\n" + looks;
    QTest::newRow("not text, read as GBK")
        << true << RowStatus::NotText << -1 << ReadingNote::ReadAsGbk << notText + "\n" + gbk;
    QTest::newRow("already named, read as Big5")
        << true << RowStatus::AlreadyNamed << -1 << ReadingNote::ReadAsBig5 << "文件已经是这个名字\n" + big5;
    QTest::newRow("number alone, read as GBK")
        << true << RowStatus::Renamed << int(RowStatus::NotText) << ReadingNote::ReadAsGbk
        << "没有可用的歌名：" + notText + "\n新名字只有序号\n" + gbk;
    QTest::newRow("no tag, no note") << true << RowStatus::NoTag << -1 << ReadingNote::None << "文件里没有歌曲标签";
    // Out of scope still gives nothing, note or not.
    QTest::newRow("out of scope") << false << RowStatus::NotText << -1 << ReadingNote::LooksBig5 << QString();
}

// What a row says of the code page follows its reason on a line of its own, or stands alone for a row the
// pass would rename; the menu and its items are named as the menu shows them.
void RowsModelTest::notesFollowTheReasons()
{
    QFETCH(bool, inScope);
    QFETCH(RowStatus, status);
    QFETCH(int, numberAlone);
    QFETCH(ReadingNote, note);
    QFETCH(QString, reason);
    // The error is 0 in every row here, so only status, numberAlone and the note shape the text.
    RowFact fact{inScope, status, 0};
    if (numberAlone >= 0)
        fact.numberAlone = RowStatus(numberAlone);
    QCOMPARE(kelvaro::ui::rowReason(fact, note), reason);
}

// Each pass hands over its notes with its facts: a row the pass would rename gets a tool tip for its note, and
// loses it again when the next pass has none.
void RowsModelTest::notesRideWithTheRows()
{
    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto tip = [&model](int row) { return model.index(row).data(Qt::ToolTipRole); };
    const std::vector<RowFact> facts = {{true, RowStatus::Renamed, 0}, {true, RowStatus::NoTag, 0}};
    // The third argument gives one ReadingNote per row. A note turns the Renamed row's tip on, and
    // follows the NoTag reason on a new line.
    model.setRows({"a.mp3", "b.mp3"}, facts, {ReadingNote::ReadAsBig5, ReadingNote::ReadAsBig5});
    const QString big5 = QStringLiteral("按繁体中文（Big5）读标签：这个目录的标签像是Big5文字");
    QCOMPARE(tip(0).toString(), big5);
    QCOMPARE(tip(1).toString(), "文件里没有歌曲标签\n" + big5);

    // An update whose notes are all None takes row 0's tip away and leaves row 1 with its reason
    // alone.
    model.updateRows({"a.mp3", "b.mp3"}, facts, {ReadingNote::None, ReadingNote::None});
    QVERIFY(!tip(0).isValid());
    QCOMPARE(tip(1).toString(), QStringLiteral("文件里没有歌曲标签"));

    // Fewer notes than rows: the rows beyond them have none.
    model.setRows({"a.mp3", "b.mp3"}, facts, {ReadingNote::LooksBig5});
    // The LooksBig5 note spans two lines, so only its start is checked.
    QVERIFY(tip(0).toString().startsWith(QStringLiteral("标签里的文字像是繁体中文（Big5）")));
    QCOMPARE(tip(1).toString(), QStringLiteral("文件里没有歌曲标签"));

    // Each row's note is the engine's for its row of the table.
    kelvaro::engine::FileTable table;
    // readingNotes gives one note per fact, in order. With the setting at Auto, only the in-scope
    // NotText row gets ReadAsGbk; the Renamed row and the out-of-scope row get None.
    table.facts = {{true, RowStatus::Renamed, 0}, {false, RowStatus::Renamed, 0}, {true, RowStatus::NotText, 0}};
    table.reading = {.setting = kelvaro::engine::TagEncoding::Auto};
    QCOMPARE(kelvaro::ui::readingNotes(table),
             (std::vector<ReadingNote>{ReadingNote::None, ReadingNote::None, ReadingNote::ReadAsGbk}));
}

void RowsModelTest::toolTipJoinsWholeTextAndReason_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("tip");
    // The whole text appears only when cut is true. It comes before the reason, with a newline
    // between when there are both; either alone stands alone, and neither gives an empty string.
    QTest::newRow("neither") << false << QString() << QString();
    QTest::newRow("cut") << true << QString() << "很长的歌名.mp3";
    QTest::newRow("a reason") << false << "文件已经是这个名字"
                              << "文件已经是这个名字";
    QTest::newRow("cut, with a reason") << true << "文件已经是这个名字"
                                        << "很长的歌名.mp3\n文件已经是这个名字";
}

void RowsModelTest::toolTipJoinsWholeTextAndReason()
{
    QFETCH(bool, cut);
    QFETCH(QString, reason);
    QFETCH(QString, tip);
    QCOMPARE(kelvaro::ui::rowToolTip(QStringLiteral("很长的歌名.mp3"), cut, reason), tip);
}

// QTEST_MAIN runs the slots under a QApplication, which the shown QListView needs.
QTEST_MAIN(RowsModelTest)
#include "rowsmodel_test.moc"
