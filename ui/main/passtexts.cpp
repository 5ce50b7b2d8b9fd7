// SPDX-License-Identifier: MIT
#include "ui/main/passtexts.h"

#include "engine/renamepass.h"
#include "engine/syserror.h"
#include "engine/undo.h"

namespace kelvaro::ui {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(engine::systemErrorText(error));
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

QString renameQuestion()
{
    return QStringLiteral("确实要进行文件改名？这是不可逆转的操作！");
}

QString renameCounts(std::int64_t processed, std::int64_t renamed)
{
    return QStringLiteral("改名完成，共%1个文件，成功转换了%2文件").arg(processed).arg(renamed);
}

QString renameSummary(const engine::RenameOutcome &outcome)
{
    QString text = renameCounts(outcome.processed, outcome.renamed);
    if (outcome.journalError != 0) {
        const QString failed = QStringLiteral("无法写改名记录，其余文件没有改名：") + systemError(outcome.journalError);
        text = outcome.processed == 0 ? failed : text + u'\n' + failed;
    }
    if (outcome.journalCloseError != 0)
        text += QStringLiteral("\n改名记录没能存好，下次改名时会补上：") + systemError(outcome.journalCloseError);
    return text;
}

QString undoRefusal(const engine::UndoPlan &plan)
{
    switch (plan.state) {
    case engine::UndoPlan::State::Ready:
        return {};
    case engine::UndoPlan::State::Nothing:
    case engine::UndoPlan::State::FolderUnreadable:
        break;
    case engine::UndoPlan::State::Damaged:
        return QStringLiteral("上次改名的记录已损坏，无法撤销，没有改动任何文件");
    case engine::UndoPlan::State::Busy:
        return QStringLiteral("这个目录正在改名，请稍后再撤销");
    case engine::UndoPlan::State::Unreadable:
        return QStringLiteral("无法读取改名记录：") + systemError(plan.error);
    }
    return QStringLiteral("这个目录没有可以撤销的改名");
}

QString undoQuestion(std::int64_t files)
{
    return QStringLiteral("要把上次改名的%1个文件改回原来的名字吗？").arg(files);
}

QString undoSummary(const engine::UndoOutcome &outcome)
{
    return QStringLiteral("撤销完成，共%1个文件，改回了%2个文件")
        .arg(std::int64_t(outcome.rows.size()))
        .arg(outcome.restored);
}

} // namespace kelvaro::ui
