// SPDX-License-Identifier: MIT
// What 改名 and 撤销上次改名 say, from the outcomes the engine gives back.
#include "engine/renamepass.h"
#include "engine/syserror.h"
#include "engine/undo.h"
#include "ui/main/passtexts.h"

#include <QString>
#include <cerrno>
#include <gtest/gtest.h>

using namespace kelvaro::engine;
using namespace kelvaro::ui;

namespace {

// The expected error wording comes from systemErrorText, decoded with the local 8-bit codec, so
// the cases do not depend on how the locale words an error.
QString error(int code)
{
    return QString::fromLocal8Bit(systemErrorText(code));
}

// Only the two counts and the two journal error codes are set; zero means no error, so counted(2,
// 2) is a pass where nothing went wrong.
RenameOutcome counted(std::int64_t processed, std::int64_t renamed, int journalError = 0, int closeError = 0)
{
    RenameOutcome outcome;
    outcome.processed = processed;
    outcome.renamed = renamed;
    outcome.journalError = journalError;
    outcome.journalCloseError = closeError;
    return outcome;
}

} // namespace

// Counts are written as bare digits, with no grouping and no space around them: 12345 stays 12345,
// and zero renamed still gives the whole sentence.
TEST(RenameTexts, CountsInDigitsWithNothingBetween)
{
    EXPECT_EQ(renameCounts(12, 10), QStringLiteral("改名完成，共12个文件，成功转换了10文件"));
    EXPECT_EQ(renameCounts(12345, 0), QStringLiteral("改名完成，共12345个文件，成功转换了0文件"));
    EXPECT_EQ(renameQuestion(), QStringLiteral("确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。"));
}

// A journal that failed is told with the counts: the files from there on kept their names, or the renames
// stand and the next pass closes the journal.
TEST(RenameTexts, TheSummaryTellsWhatBecameOfTheJournal)
{
    struct Case
    {
        const char *what;
        RenameOutcome outcome;
        QString want;
    };
    // With processed 0 and a journal error, the summary is the error line alone. With counts, it
    // is the counts line, a newline, then the journal line. A close error (journalCloseError) gets
    // its own second line, saying the next pass makes the journal good, not that files were left
    // unrenamed.
    const Case cases[] = {
        {"all well", counted(2, 2), QStringLiteral("改名完成，共2个文件，成功转换了2文件")},
        {"no journal before the first file", counted(0, 0, ENOSPC),
         QStringLiteral("无法写改名记录，其余文件没有改名：") + error(ENOSPC)},
        {"the journal failed part-way", counted(64, 64, ENOSPC),
         QStringLiteral("改名完成，共64个文件，成功转换了64文件\n无法写改名记录，其余文件没有改名：") + error(ENOSPC)},
        {"the journal could not be closed", counted(2, 2, 0, EIO),
         QStringLiteral("改名完成，共2个文件，成功转换了2文件\n改名记录没能存好，下次改名时会补上：") + error(EIO)},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE labels any failing comparison with the case's name.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(renameSummary(c.outcome), c.want);
    }
}

TEST(UndoTexts, EachPlanThatCannotGoAheadSaysWhy)
{
    struct Case
    {
        UndoPlan::State state;
        int error;
        QString want;
        // Holder stays empty unless a case sets it. Only the Busy cases do, and their expected
        // texts differ only by what the holder string says ("rename 1234" or "undo 77").
        std::string holder{};
    };
    // Ready maps to an empty QString, meaning nothing stands in the way. Each other state has one
    // refusal text, and FolderUnreadable and Unreadable append the system's wording of the error.
    const Case cases[] = {
        {UndoPlan::State::Ready, 0, QString()},
        {UndoPlan::State::Nothing, 0, QStringLiteral("这个目录没有可以撤销的改名")},
        {UndoPlan::State::Damaged, 0, QStringLiteral("上次改名的记录已损坏，无法撤销，没有改动任何文件")},
        {UndoPlan::State::Busy, EWOULDBLOCK, QStringLiteral("这个目录正在改名（进程1234），请稍后再试"), "rename 1234"},
        {UndoPlan::State::Busy, EWOULDBLOCK, QStringLiteral("这个目录正在撤销改名（进程77），请稍后再试"), "undo 77"},
        {UndoPlan::State::FolderUnreadable, EACCES, QStringLiteral("无法打开这个目录：") + error(EACCES)},
        {UndoPlan::State::Unreadable, EACCES, QStringLiteral("无法读取改名记录：") + error(EACCES)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        UndoPlan plan;
        plan.state = c.state;
        plan.error = c.error;
        // Only Busy plans get a StoreProblem, carrying the same error and the case's holder
        // string.
        if (c.state == UndoPlan::State::Busy)
            plan.store = {.kind = StoreProblem::Kind::Busy, .error = c.error, .holder = c.holder};
        EXPECT_EQ(undoRefusal(plan), c.want);
    }
    UndoPlan ready;
    ready.state = UndoPlan::State::Ready;
    // The question counts the plan's moves, so two default moves give 2个文件.
    ready.moves.resize(2);
    EXPECT_EQ(undoQuestion(ready), QStringLiteral("要把上次改名的2个文件改回原来的名字吗？"));
    // cutShort puts a line about the incomplete journal in front of the same question.
    ready.cutShort = true;
    EXPECT_EQ(
        undoQuestion(ready),
        QStringLiteral("上次改名的记录不完整，只能撤销其中记下的2个文件。\n要把上次改名的2个文件改回原来的名字吗？"));
    ready.cutShort = false;
    // With again set, the question changes to one about retrying the files an earlier undo left
    // behind.
    ready.again = true;
    EXPECT_EQ(undoQuestion(ready), QStringLiteral("上次撤销时有2个文件没能改回，要再试一次吗？"));
    UndoOutcome outcome;
    // Three rows, AlreadyBack included, make the total of 3; the restored field gives 2.
    outcome.rows = {
        {.status = UndoStatus::Restored}, {.status = UndoStatus::AlreadyBack}, {.status = UndoStatus::Restored}};
    outcome.restored = 2;
    EXPECT_EQ(undoSummary(outcome), QStringLiteral("撤销完成，共3个文件，改回了2个文件"));
    // Once any row is OldNameTaken, a line is added saying such files stay where they are and are
    // tried again next undo; restored stays 2.
    outcome.rows[1].status = UndoStatus::OldNameTaken;
    EXPECT_EQ(undoSummary(outcome),
              QStringLiteral("撤销完成，共3个文件，改回了2个文件\n没能改回的文件留在原处，下次撤销时会再试"))
        << "what is left is undone next time";
    // A journal error adds its own line with the system's wording, after the counts.
    outcome.journalError = ENOSPC;
    EXPECT_EQ(undoSummary(outcome),
              QStringLiteral("撤销完成，共3个文件，改回了2个文件\n无法写改名记录，其余文件没有改回：") + error(ENOSPC));
}
