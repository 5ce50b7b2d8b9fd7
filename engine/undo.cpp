// SPDX-License-Identifier: MIT
#include "engine/undo.h"

#include "engine/privatename.h"
#include "engine/session.h"
#include "engine/whereabouts.h"

#include <cerrno>

namespace kelvaro::engine {

namespace {

// Whether the pass moved this file, as far as the folder tells: a move the journal knows nothing of may
// have been cut short before it happened.
bool wasMoved(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId)
{
    if (move.mark)
        return *move.mark != MoveMark::Kept;
    const Whereabouts where = locate(fs, folder, move, passId);
    return where.to || (!where.from && !where.privates.empty());
}

UndoStatus statusOf(const MoveResult &moved)
{
    switch (moved.status) {
    case MoveStatus::Moved:
        return UndoStatus::Restored;
    case MoveStatus::TargetExists:
        return UndoStatus::OldNameTaken;
    case MoveStatus::Refused:
        return moved.error == ENOENT ? UndoStatus::Changed : UndoStatus::Refused;
    case MoveStatus::LeftUnderTwoNames:
        break;
    }
    return UndoStatus::LeftUnderTwoNames;
}

UndoRow undoMove(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId)
{
    UndoRow row{{}, {}, UndoStatus::Changed, 0, {}}; // the caller gives it its names
    const Whereabouts where = locate(fs, folder, move, passId);
    for (const std::string &name : where.privates)
        if (where.from || where.to)
            fs.dropSecondName(folder, name, move.file.state(), name);
    if (where.from && !where.to) {
        row.status = UndoStatus::AlreadyBack;
        return row;
    }
    if (where.from) { // a move cut short after its link: the new name is the second one
        const SysStatus dropped =
            fs.dropSecondName(folder, move.to, move.file.state(), privateName(passId, move.seq, PrivateUse::Undo));
        row.status = dropped ? UndoStatus::Restored : UndoStatus::LeftUnderTwoNames;
        row.error = dropped.error();
        row.leftOver = dropped ? std::string() : move.to;
        return row;
    }
    const std::string current = where.to ? move.to : where.privates.empty() ? std::string() : where.privates.front();
    if (current.empty())
        return row;
    const MoveResult moved = fs.move(folder, current, move.from, privateName(passId, move.seq, PrivateUse::Undo));
    row.status = statusOf(moved);
    row.error = moved.error;
    row.leftOver = moved.leftOver;
    return row;
}

} // namespace

UndoPlan planUndo(const Session &session, FileSystem &fs, JournalStore &store)
{
    UndoPlan plan;
    plan.store = &store;
    const SysResult<Folder> opened = fs.openFolder(session.workPath);
    const SysResult<FileState> found = opened ? fs.folderState(*opened) : opened.status();
    if (!found) {
        plan.state = UndoPlan::State::FolderUnreadable;
        plan.error = found.error();
        return plan;
    }
    const Folder &folder = *opened;
    const FileState &identity = *found;
    const SysResult<std::vector<JournalEntry>> entries = store.journals(identity);
    if (!entries) {
        plan.state = UndoPlan::State::Unreadable;
        plan.error = entries.error();
        return plan;
    }
    for (const JournalEntry &entry : *entries) {
        if (entry.state == JournalState::Undone)
            continue;
        SysResult<JournalReading> read = store.read(identity, entry);
        if (!read) {
            plan.state = UndoPlan::State::Unreadable;
            plan.error = read.error();
            return plan;
        }
        JournalReading &reading = *read;
        if (reading.fault != JournalFault::None) {
            plan.state = UndoPlan::State::Damaged;
            plan.fault = reading.fault;
            plan.badLine = reading.badLine;
            plan.entry = entry;
            return plan;
        }
        if (reading.pass.undone)
            continue;
        std::vector<JournalMove> &moves = reading.pass.moves;
        std::erase_if(moves, [&](const JournalMove &move) { return !wasMoved(fs, folder, move, reading.pass.id); });
        if (moves.empty())
            continue;
        SysResult<std::unique_ptr<JournalFile>> journal = store.reopen(identity, entry);
        if (!journal) {
            plan.state = journal.error() == EWOULDBLOCK ? UndoPlan::State::Busy : UndoPlan::State::Unreadable;
            plan.error = journal.error();
            return plan;
        }
        plan.state = UndoPlan::State::Ready;
        plan.entry = entry;
        plan.moves = std::move(moves);
        plan.pass = std::move(reading.pass);
        plan.journal = std::move(*journal);
        plan.identity = identity;
        return plan;
    }
    return plan;
}

UndoOutcome runUndo(const Session &session, FileSystem &fs, UndoPlan &plan, const PassOptions &options)
{
    UndoOutcome outcome;
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const SysResult<FileState> identity = folder ? fs.folderState(*folder) : folder.status();
    if (!identity || !identity->sameFile(plan.identity)) {
        outcome.folderError = identity ? ESTALE : identity.error();
        return outcome;
    }
    outcome.rows.reserve(plan.moves.size());
    // Newest first: a file may have taken the old name of one moved before it.
    for (auto move = plan.moves.rbegin(); move != plan.moves.rend(); ++move) {
        if (options.stop && options.stop->load()) {
            outcome.stopped = true;
            break;
        }
        UndoRow row = undoMove(fs, *folder, *move, plan.pass.id);
        // The move is spent: its names go to the row rather than be held twice.
        row.newName = std::move(move->to);
        row.oldName = std::move(move->from);
        if (row.status == UndoStatus::Restored)
            ++outcome.restored;
        outcome.rows.push_back(std::move(row));
    }
    if (!outcome.stopped && plan.journal) {
        plan.journal->add(undoneLine(fs.nowNs()));
        (void)plan.store->settle(plan.identity, *plan.journal, JournalState::Undone);
    }
    (void)fs.syncFolder(*folder); // best effort: the moves back are made
    return outcome;
}

} // namespace kelvaro::engine
