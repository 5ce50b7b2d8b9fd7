// SPDX-License-Identifier: MIT
#include "ui/main/passtexts.h"

#include "engine/renamepass.h"
#include "engine/syserror.h"
#include "engine/undo.h"

#include <QStringList>

namespace kelvaro::ui {

namespace {

QString systemError(int error)
{
    // The system's error text is taken as bytes in the locale's encoding.
    return QString::fromLocal8Bit(engine::systemErrorText(error));
}

QString path(const std::string &bytes)
{
    // Paths are raw file-system bytes, shown through the locale's encoding.
    return QString::fromLocal8Bit(bytes);
}

// "rename 1234" → 改名（进程1234）: what holds a busy folder, as the lock file names it.
QString holderOf(const engine::StoreProblem &problem)
{
    // The holder must be exactly two words split on single spaces, or the generic text is used.
    // Example: "undo 77" gives 撤销改名（进程77）, and any first word other than "undo" reads as 改名.
    const QStringList words = QString::fromStdString(problem.holder).split(u' ');
    if (words.size() != 2)
        return QStringLiteral("另一个改名或撤销");
    const QString what = words[0] == u"undo" ? QStringLiteral("撤销改名") : QStringLiteral("改名");
    return what + QStringLiteral("（进程%1）").arg(words[1]);
}

QString journalFailure(int error)
{
    // renameSummary uses this both alone and after the counts.
    return QStringLiteral("无法写改名记录，其余文件没有改名：") + systemError(error);
}

} // namespace

QString confirmTitle()
{
    return QStringLiteral("确认");
}

QString doneTitle()
{
    return QStringLiteral("完成");
}

QString renameTitle()
{
    return QStringLiteral("改名");
}

QString undoTitle()
{
    return QStringLiteral("撤销上次改名");
}

QString renameQuestion()
{
    return QStringLiteral("确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。");
}

QString storeRefusal(const engine::StoreProblem &problem)
{
    QString why;
    // None gives the empty text the callers take as no refusal. Busy has a sentence of its own,
    // and every other kind fills `why` for the shared sentence below.
    switch (problem.kind) {
    case engine::StoreProblem::Kind::None:
        return {};
    case engine::StoreProblem::Kind::Busy:
        return QStringLiteral("这个目录正在") + holderOf(problem) + QStringLiteral("，请稍后再试");
    case engine::StoreProblem::Kind::Failed:
        why = systemError(problem.error);
        break;
    case engine::StoreProblem::Kind::NotAFolder:
        why = QStringLiteral("它不是目录，或者是一个链接");
        break;
    case engine::StoreProblem::Kind::NotTheUsers:
        why = QStringLiteral("它属于另一个用户");
        break;
    case engine::StoreProblem::Kind::OpenToOthers:
        why = QStringLiteral("别的用户也可以写入它");
        break;
    case engine::StoreProblem::Kind::NotAJournal:
        why = QStringLiteral("它不是你自己的普通文件");
        break;
    }
    // Both values go in with one arg call, so a % sign in the path is not taken for a place
    // marker.
    return QStringLiteral("无法使用改名记录“%1”：%2。没有改动任何文件").arg(path(problem.path), why);
}

QString renameRefusal(const engine::RenamePlan &plan)
{
    // Only the journal store can stop a rename before it begins.
    return storeRefusal(plan.store);
}

QString renameCounts(std::int64_t processed, std::int64_t renamed)
{
    // The first arg fills %1 and the second %2. Example: 12 and 10 give 改名完成，共12个文件，成功转换了10文件.
    return QStringLiteral("改名完成，共%1个文件，成功转换了%2文件").arg(processed).arg(renamed);
}

QString renameSummary(const engine::RenameOutcome &outcome)
{
    QString text = renameCounts(outcome.processed, outcome.renamed);
    // When no file was processed, the journal failure replaces the count line; otherwise it
    // follows it.
    if (outcome.journalError != 0)
        text = outcome.processed == 0 ? journalFailure(outcome.journalError)
                                      : text + u'\n' + journalFailure(outcome.journalError);
    // A failure to close the journal is told on its own line, whatever else was told.
    if (outcome.journalCloseError != 0)
        text += QStringLiteral("\n改名记录没能存好，下次改名时会补上：") + systemError(outcome.journalCloseError);
    return text;
}

QString undoRefusal(const engine::UndoPlan &plan)
{
    // Nothing breaks out to the last line, so the nothing-to-undo text is what this state returns.
    switch (plan.state) {
    case engine::UndoPlan::State::Ready:
        return {};
    case engine::UndoPlan::State::Nothing:
        break;
    case engine::UndoPlan::State::Damaged:
        return QStringLiteral("上次改名的记录已损坏，无法撤销，没有改动任何文件");
    case engine::UndoPlan::State::OtherFolder:
        return QStringLiteral("上次改名的记录属于另一个目录，无法撤销，没有改动任何文件");
    case engine::UndoPlan::State::Busy:
    // Busy and StoreRefused both take their text from the plan's store problem.
    case engine::UndoPlan::State::StoreRefused:
        return storeRefusal(plan.store);
    case engine::UndoPlan::State::Unreadable:
        return QStringLiteral("无法读取改名记录：") + systemError(plan.error);
    case engine::UndoPlan::State::FolderUnreadable:
        return QStringLiteral("无法打开这个目录：") + systemError(plan.error);
    }
    return QStringLiteral("这个目录没有可以撤销的改名");
}

QString undoQuestion(const engine::UndoPlan &plan)
{
    // The number told is the number of moves in the plan, which is fewer than were renamed when
    // the journal is cut short.
    const auto files = std::int64_t(plan.moves.size());
    QString text;
    if (plan.cutShort)
        text += QStringLiteral("上次改名的记录不完整，只能撤销其中记下的%1个文件。\n").arg(files);
    // A retry replaces the usual question, and both come after the cut-short notice when there is
    // one.
    if (plan.again)
        return text + QStringLiteral("上次撤销时有%1个文件没能改回，要再试一次吗？").arg(files);
    return text + QStringLiteral("要把上次改名的%1个文件改回原来的名字吗？").arg(files);
}

QString undoSummary(const engine::UndoOutcome &outcome)
{
    QString text = QStringLiteral("撤销完成，共%1个文件，改回了%2个文件")
                       .arg(std::int64_t(outcome.rows.size()))
                       .arg(outcome.restored);
    // A folder that cannot be opened replaces the count line entirely.
    if (outcome.folderError != 0)
        return QStringLiteral("无法打开这个目录，没有改回任何文件：") + systemError(outcome.folderError);
    // A journal error and files left over are told one or the other, never both; the journal error
    // comes first.
    if (outcome.journalError != 0)
        text += QStringLiteral("\n无法写改名记录，其余文件没有改回：") + systemError(outcome.journalError);
    else if (!engine::everyFileBack(outcome))
        text += QStringLiteral("\n没能改回的文件留在原处，下次撤销时会再试");
    return text;
}

} // namespace kelvaro::ui
