// SPDX-License-Identifier: MIT
#include "engine/recovery.h"

#include "engine/journalstore.h"
#include "engine/privatename.h"
#include "engine/whereabouts.h"

#include <algorithm>
#include <memory>

namespace kelvaro::engine {

namespace {

// Drops every private name the file has besides a name of its own.
bool dropPrivates(FileSystem &fs, const Folder &folder, const JournalMove &move, const Whereabouts &where)
{
    bool all = true;
    for (const std::string &name : where.privates)
        all = fs.dropSecondName(folder, name, move.file.state(), name) && all;
    return all;
}

// Finishes a move from `from` to `to` whose end no journal line tells: once the file has the name it was
// being given, every other name it has goes. Whatever names it has are its own when it never got that far.
Recovered finishMove(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId,
                     bool undo)
{
    const std::string &from = undo ? move.to : move.from;
    Recovered recovered{move.from, move.to, undo, MoveMark::Kept, {}};
    const Whereabouts where = locate(fs, folder, move, passId);
    const bool atFrom = undo ? where.to : where.from;
    const bool atTo = undo ? where.from : where.to;
    if (!atTo) {
        if (atFrom)
            dropPrivates(fs, folder, move, where);
        return recovered;
    }
    recovered.mark = MoveMark::Moved;
    const PrivateUse use = undo ? PrivateUse::Undo : PrivateUse::Recovery;
    if (atFrom && !fs.dropSecondName(folder, from, move.file.state(), privateName(passId, move.index, use))) {
        recovered.mark = MoveMark::TwoNames;
        recovered.leftOver = from;
    }
    if (!dropPrivates(fs, folder, move, where) && recovered.mark == MoveMark::Moved) {
        recovered.mark = MoveMark::TwoNames;
        recovered.leftOver = where.privates.front();
    }
    return recovered;
}

// Whether the journal leaves a file under two names, which the next run tries again to mend.
bool leavesTwoNames(const JournalMove &move)
{
    return move.undoTries > 0 ? move.undone == MoveMark::TwoNames : move.mark == MoveMark::TwoNames;
}

// Whether every file the pass moved is back under its old name.
bool allBack(const JournalPass &pass)
{
    return std::all_of(pass.moves.begin(), pass.moves.end(), [](const JournalMove &move) {
        return move.mark == MoveMark::Kept || move.undone == MoveMark::Moved;
    });
}

// Finishes the moves of one journal that its run left cut short, and writes what became of each.
void finishJournal(JournalFile &journal, JournalPass &pass, FileSystem &fs, const Folder &folder,
                   std::vector<Recovered> &finished)
{
    bool undoing = false;
    for (JournalMove &move : pass.moves) {
        undoing = undoing || move.undoTries > 0;
        const bool cut = move.undoTries > 0 ? !move.undone : !move.mark;
        if (!cut && !leavesTwoNames(move))
            continue;
        Recovered done = finishMove(fs, folder, move, pass.passId, move.undoTries > 0);
        (move.undoTries > 0 ? move.undone : move.mark) = done.mark;
        journal.add(move.undoTries > 0 ? backMarkLine(move.index, done.mark, done.leftOver)
                                       : markLine(move.index, done.mark, done.leftOver));
        if (done.mark != MoveMark::Kept)
            finished.push_back(std::move(done));
    }
    if (!pass.ended && !undoing)
        journal.add(endLine(pass.moves.size()));
    pass.ended = true;
}

JournalState stateAfter(const JournalPass &pass)
{
    for (const JournalMove &move : pass.moves)
        if (leavesTwoNames(move))
            return JournalState::Open;
    const bool undoing =
        std::any_of(pass.moves.begin(), pass.moves.end(), [](const JournalMove &m) { return m.undoTries > 0; });
    return undoing && allBack(pass) ? JournalState::Undone : JournalState::Closed;
}

} // namespace

bool isJournalsFolder(const JournalPass &pass, const FileState &identity)
{
    const FileState &written = pass.folderIdentity;
    if (written.device != identity.device || written.inode != identity.inode)
        return false;
    return written.bornNs < 0 || identity.bornNs < 0 || written.bornNs == identity.bornNs;
}

RecoveryOutcome recoverCutMoves(FolderJournals &journals, FileSystem &fs, const Folder &folder,
                                const FileState &identity)
{
    RecoveryOutcome outcome;
    const std::vector<JournalEntry> entries = journals.entries();
    // Oldest first: a later pass may have moved a file an earlier one left under two names.
    for (std::size_t i = entries.size(); i-- > 0;) {
        const JournalEntry &entry = entries[i];
        if (entry.state != JournalState::Open)
            continue;
        SysResult<JournalReading> read = journals.read(entry);
        if (read && read->fault == JournalFault::HeaderCut) {
            // Cut before its header was whole: no move was made after it, so there is nothing to keep.
            if (const SysStatus removed = journals.remove(entry); !removed && outcome.journalError == 0)
                outcome.journalError = removed.error();
            continue;
        }
        if (!read || read->fault != JournalFault::None)
            continue; // undo names what cannot be read when it gets there
        JournalPass &pass = read->pass;
        if (!isJournalsFolder(pass, identity))
            continue;
        SysResult<std::unique_ptr<JournalFile>> journal = journals.reopen(entry);
        if (!journal) {
            outcome.journalError = outcome.journalError != 0 ? outcome.journalError : journal.error();
            continue;
        }
        finishJournal(**journal, pass, fs, folder, outcome.finished);
        if (const SysStatus named = journals.rename(**journal, stateAfter(pass)); !named && outcome.journalError == 0)
            outcome.journalError = named.error();
    }
    return outcome;
}

} // namespace kelvaro::engine
