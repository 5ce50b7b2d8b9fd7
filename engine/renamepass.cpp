// SPDX-License-Identifier: MIT
#include "engine/renamepass.h"

#include "engine/filesystem.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/rowstatus.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/titlelookup.h"

#include <cerrno>

namespace kelvaro::engine {

namespace {

RowStatus statusOfMove(const MoveResult &moved)
{
    switch (moved.status) {
    case MoveStatus::Moved:
        return RowStatus::Renamed;
    case MoveStatus::TargetExists:
        return RowStatus::NameTaken;
    case MoveStatus::Refused:
        return moved.error == ENOENT ? RowStatus::Gone : RowStatus::Refused;
    case MoveStatus::LeftUnderTwoNames:
        break;
    }
    return RowStatus::LeftUnderTwoNames;
}

RowOutcome renameRow(Session &session, FileSystem &fs, const Folder &folder, const std::string &oldName)
{
    RowOutcome row;
    row.oldName = oldName;
    SongTitle title;
    const SysStatus found = lookUpTitle(session, fs, folder, oldName, checkTitle(session, fs, folder, oldName), title);
    if (!found) {
        row.status = statusOfLookup(found.error());
        row.error = found.error();
        return row;
    }
    const NewName made =
        makeNewName(session.numbering, session.serials, title.text, session.workPath, oldName, row.newName);
    if (made != NewName::Made) {
        row.status = made == NewName::None ? statusOf(title) : RowStatus::LeavesFolder;
        if (made == NewName::None)
            row.newName.clear();
        return row;
    }
    if (row.newName == oldName) {
        row.status = RowStatus::AlreadyNamed;
        return row;
    }
    // The move refuses a taken name itself, so no separate existence test is needed.
    const MoveResult moved = fs.move(folder, oldName, row.newName);
    row.error = moved.error;
    row.status = statusOfMove(moved);
    if (row.status == RowStatus::Renamed) {
        if (const SysResult<FileState> after = fs.fileState(folder, row.newName))
            session.titles.moved(oldName, row.newName, *after);
    }
    return row;
}

// Every row in scope, in List1 order.
void renameRows(Session &session, FileSystem &fs, RenameOutcome &outcome)
{
    session.titles.useFolder(add_full_path(session.workPath));
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    for (std::size_t i = 0; i < session.table.rowCount(); ++i) {
        if (!session.inScope(i))
            continue;
        const std::string &oldName = session.table.List1[i];
        RowOutcome row;
        if (folder)
            row = renameRow(session, fs, *folder, oldName);
        else
            row = {oldName, {}, statusOfLookup(folder.error()), folder.error()};
        if (row.status == RowStatus::Renamed)
            ++outcome.renamed;
        outcome.rows.push_back(std::move(row));
        ++session.serials;
    }
}

} // namespace

std::string summaryText(std::int64_t processed, std::int64_t renamed)
{
    return "改名完成，共" + std::to_string(processed) + "个文件，成功转换了" + std::to_string(renamed) + "文件";
}

RenameOutcome renamePass(Session &session, FileSystem &fs, Dialogs &dialogs, unsigned threads)
{
    RenameOutcome outcome;
    outcome.confirmed = dialogs.confirm(std::string(kConfirmText), std::string(kConfirmTitle));
    if (outcome.confirmed) {
        session.serials = 0;
        renameRows(session, fs, outcome);
        outcome.processed = session.serials;
        dialogs.inform(summaryText(outcome.processed, outcome.renamed), std::string(kDoneTitle));
    }
    scan(session, fs, threads);
    return outcome;
}

} // namespace kelvaro::engine
