// SPDX-License-Identifier: MIT
#include "engine/undo.h"

#include "engine/privatename.h"
#include "engine/session.h"
#include "engine/whereabouts.h"

#include <algorithm>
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
            (void)fs.dropSecondName(folder, name, move.file.state(), name); // a name left is named by the scan
    if (where.from && !where.to) {
        row.status = UndoStatus::AlreadyBack;
        return row;
    }
    if (where.from) { // a move cut short after its link: the new name is the second one
        const SysStatus dropped =
            fs.dropSecondName(folder, move.to, move.file.state(), privateName(passId, move.index, PrivateUse::Undo));
        row.status = dropped ? UndoStatus::Restored : UndoStatus::LeftUnderTwoNames;
        row.error = dropped.error();
        row.leftOver = dropped ? std::string() : move.to;
        return row;
    }
    const std::string current = where.to ? move.to : where.privates.empty() ? std::string() : where.privates.front();
    if (current.empty())
        return row;
    const MoveResult moved = fs.move(folder, current, move.from, privateName(passId, move.index, PrivateUse::Undo));
    row.status = statusOf(moved);
    row.error = moved.error;
    row.leftOver = moved.leftOver;
    return row;
}

MoveMark markOf(const UndoRow &row)
{
    switch (row.status) {
    case UndoStatus::Restored:
    case UndoStatus::AlreadyBack:
        return MoveMark::Moved;
    case UndoStatus::LeftUnderTwoNames:
        return MoveMark::TwoNames;
    case UndoStatus::Changed:
    case UndoStatus::OldNameTaken:
    case UndoStatus::Refused:
        break;
    }
    return MoveMark::Kept;
}

// Whether the undo is to take this move back: the pass moved the file, and no undo has moved it back yet. A
// file an undo left where it was is offered once more, while it is still the file renamed: one changed or
// gone since can never go back, and one left twice no longer keeps the passes before it from undo.
bool toTakeBack(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId)
{
    if (move.undone == MoveMark::Moved || !wasMoved(fs, folder, move, passId))
        return false;
    if (move.undoTries == 0 || move.undone == MoveMark::TwoNames)
        return true;
    if (move.undoTries >= 2)
        return false;
    const Whereabouts where = locate(fs, folder, move, passId);
    return where.to || !where.privates.empty();
}

// The plan's journal, read, when it is one to take back; otherwise the plan says why not.
bool choose(UndoPlan &plan, FileSystem &fs, const Folder &folder, const JournalEntry &entry)
{
    plan.entry = entry;
    plan.journalPath = plan.journals->pathOf(entry);
    SysResult<JournalReading> read = plan.journals->read(entry);
    if (!read) {
        plan.state = UndoPlan::State::Unreadable;
        plan.error = read.error();
        return true;
    }
    JournalReading &reading = *read;
    if (reading.fault == JournalFault::HeaderCut)
        return false;
    if (reading.fault != JournalFault::None) {
        plan.state = UndoPlan::State::Damaged;
        plan.fault = reading.fault;
        plan.badLine = reading.badLine;
        return true;
    }
    JournalPass &pass = reading.pass;
    if (!isJournalsFolder(pass, plan.identity)) {
        plan.state = UndoPlan::State::OtherFolder;
        plan.passFolder = pass.folder;
        return true;
    }
    if (pass.undone)
        return false;
    std::erase_if(pass.moves, [&](const JournalMove &move) { return !toTakeBack(fs, folder, move, pass.passId); });
    if (pass.moves.empty())
        return false;
    plan.state = UndoPlan::State::Ready;
    plan.cutShort = !pass.ended;
    plan.again =
        std::any_of(pass.moves.begin(), pass.moves.end(), [](const JournalMove &m) { return m.undoTries > 0; });
    plan.passFolder = std::move(pass.folder);
    plan.moves = std::move(pass.moves);
    return true;
}

} // namespace

UndoPlan planUndo(const Session &session, FileSystem &fs, JournalStore &store)
{
    UndoPlan plan;
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const SysResult<FileState> identity = folder ? fs.folderIdentity(*folder) : folder.status();
    if (!identity) {
        plan.state = UndoPlan::State::FolderUnreadable;
        plan.error = identity.error();
        return plan;
    }
    plan.identity = *identity;
    plan.journals = store.open(*identity, "undo", plan.store);
    if (!plan.journals) {
        plan.state =
            plan.store.kind == StoreProblem::Kind::Busy ? UndoPlan::State::Busy : UndoPlan::State::StoreRefused;
        return plan;
    }
    plan.recovered = recoverCutMoves(*plan.journals, fs, *folder, *identity);
    const std::vector<JournalEntry> entries = plan.journals->entries();
    for (const JournalEntry &entry : entries)
        if (entry.state != JournalState::Undone && choose(plan, fs, *folder, entry))
            return plan;
    plan.state = UndoPlan::State::Nothing;
    return plan;
}

bool everyFileBack(const UndoOutcome &outcome)
{
    return !outcome.stopped && outcome.journalError == 0 && outcome.folderError == 0 &&
           std::all_of(outcome.rows.begin(), outcome.rows.end(), [](const UndoRow &row) {
               return row.status == UndoStatus::Restored || row.status == UndoStatus::AlreadyBack;
           });
}

namespace {

// Takes the plan's moves back, newest first, in batches whose back lines are on disk before their first move.
class Undoing
{
public:
    Undoing(FileSystem &fs, const Folder &folder, UndoPlan &plan, JournalFile &journal, const PassOptions &options,
            UndoOutcome &outcome)
        : m_fs(fs), m_folder(folder), m_plan(plan), m_journal(journal), m_options(options), m_outcome(outcome)
    {
    }

    void run()
    {
        std::vector<JournalMove> &moves = m_plan.moves;
        m_outcome.rows.reserve(moves.size());
        std::size_t batch = kFirstBatch;
        for (std::size_t done = 0; done < moves.size() && !m_outcome.stopped; batch = nextBatch(batch)) {
            const std::size_t end = std::min(moves.size(), done + batch);
            for (std::size_t i = done; i < end; ++i)
                m_journal.add(backLine(moves[moves.size() - 1 - i].index));
            if (const SysStatus written = m_journal.sync(); !written) {
                m_outcome.journalError = written.error();
                return;
            }
            for (; done < end; ++done)
                take(moves[moves.size() - 1 - done]);
        }
    }

private:
    void take(JournalMove &move)
    {
        m_outcome.stopped = m_outcome.stopped || (m_options.stop && m_options.stop->load());
        if (m_outcome.stopped) {
            m_journal.add(backMarkLine(move.index, MoveMark::Kept, {}));
            return;
        }
        UndoRow row = undoMove(m_fs, m_folder, move, m_passId);
        m_journal.add(backMarkLine(move.index, markOf(row), row.leftOver));
        // The move is spent: its names go to the row rather than be held twice.
        row.newName = std::move(move.to);
        row.oldName = std::move(move.from);
        if (row.status == UndoStatus::Restored)
            ++m_outcome.restored;
        m_outcome.rows.push_back(std::move(row));
    }

    FileSystem &m_fs;
    const Folder &m_folder;
    UndoPlan &m_plan;
    JournalFile &m_journal;
    const PassOptions &m_options;
    UndoOutcome &m_outcome;
    std::string m_passId = m_journal.entry().passId;
};

} // namespace

UndoOutcome runUndo(const Session &session, FileSystem &fs, UndoPlan &plan, const PassOptions &options)
{
    UndoOutcome outcome;
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const SysResult<FileState> identity = folder ? fs.folderIdentity(*folder) : folder.status();
    if (!identity || !identity->sameFile(plan.identity) || identity->bornNs != plan.identity.bornNs) {
        outcome.folderError = identity ? ESTALE : identity.error();
        return outcome;
    }
    SysResult<std::unique_ptr<JournalFile>> journal = plan.journals->reopen(plan.entry);
    SysStatus open = journal ? plan.journals->rename(**journal, JournalState::Open) : journal.status();
    if (!open) {
        outcome.journalError = open.error();
        return outcome;
    }
    Undoing(fs, *folder, plan, **journal, options, outcome).run();
    JournalState state = JournalState::Closed;
    if (std::any_of(outcome.rows.begin(), outcome.rows.end(),
                    [](const UndoRow &row) { return row.status == UndoStatus::LeftUnderTwoNames; }))
        state = JournalState::Open;
    else if (everyFileBack(outcome))
        state = JournalState::Undone;
    if (state == JournalState::Undone)
        (*journal)->add(undoneLine(fs.nowNs()));
    if (outcome.journalError == 0)
        if (const SysStatus named = plan.journals->rename(**journal, state); !named)
            outcome.journalError = named.error();
    (void)fs.syncFolder(*folder); // best effort: the moves back are made, and their journal is on disk
    return outcome;
}

} // namespace kelvaro::engine
