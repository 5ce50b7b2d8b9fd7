// SPDX-License-Identifier: MIT
#include "ui/main/rowsmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

using kelvaro::ui::RowsModel;

namespace {

std::vector<std::string> numberedNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(std::to_string(i) + ".mp3");
    return names;
}

QString textOf(const RowsModel &model, int row)
{
    return model.index(row).data().toString();
}

} // namespace

class RowsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsShowByTheDisplayRule();
    void updateKeepsTheTextOfUnchangedRows();
    void viewKeepsItsPlaceOnlyForTheSameRows_data();
    void viewKeepsItsPlaceOnlyForTheSameRows();
};

void RowsModelTest::rowsShowByTheDisplayRule()
{
    RowsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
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
    const QString before[] = {textOf(model, 0), textOf(model, 1), textOf(model, 2)};

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.updateRows({"a.mp3", "\xd4\xc2.mp3", " "});
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(textOf(model, 1), QStringLiteral("月.mp3"));
    QVERIFY(textOf(model, 0).isSharedWith(before[0]));
    QVERIFY(textOf(model, 2).isSharedWith(before[2]));
    QVERIFY(!textOf(model, 1).isSharedWith(before[1]));

    // The row changed back: shown anew again, not left at the text of the pass before.
    model.updateRows({"a.mp3", "\xb8\xe8.mp3", " "});
    QCOMPARE(textOf(model, 1), QStringLiteral("歌.mp3"));
}

void RowsModelTest::viewKeepsItsPlaceOnlyForTheSameRows_data()
{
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
    view.setSelectionMode(QAbstractItemView::MultiSelection);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.selectionModel()->select(model.index(150), QItemSelectionModel::Select);
    view.scrollTo(model.index(150), QAbstractItemView::PositionAtCenter);
    const int scrolled = view.verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    std::vector<std::string> names = numberedNames(rows);
    if (rows > 150)
        names[150] = "renamed.mp3";
    if (update)
        model.updateRows(names);
    else
        model.setRows(names);
    QApplication::processEvents();

    QCOMPARE(model.rowCount(), rows);
    if (rows > 150)
        QCOMPARE(textOf(model, 150), QStringLiteral("renamed.mp3"));
    QCOMPARE(view.selectionModel()->isSelected(model.index(150)), keeps);
    QCOMPARE(view.selectionModel()->selectedIndexes().size(), keeps ? 1 : 0);
    if (keeps)
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
}

QTEST_MAIN(RowsModelTest)
#include "rowsmodel_test.moc"
