// SPDX-License-Identifier: MIT
#include "engine/recovery.h"

#include "engine/journalstore.h"
#include "engine/privatename.h"
#include "engine/whereabouts.h"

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

// Finishes one move whose end the journal does not know.
Recovered finishCutMove(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId)
{
    Recovered recovered{move.from, move.to, MoveMark::Kept, {}};
    const Whereabouts where = locate(fs, folder, move, passId);
    if (!where.to) {
        // Never linked, or gone since: whatever names it has are its own.
        if (where.from)
            dropPrivates(fs, folder, move, where);
        return recovered;
    }
    recovered.mark = MoveMark::Moved;
    if (where.from &&
        !fs.dropSecondName(folder, move.from, move.file.state(), privateName(passId, move.seq, PrivateUse::Recovery))) {
        recovered.mark = MoveMark::TwoNames;
        recovered.leftOver = move.from;
    }
    if (!dropPrivates(fs, folder, move, where) && recovered.mark == MoveMark::Moved) {
        recovered.mark = MoveMark::TwoNames;
        recovered.leftOver = where.privates.front();
    }
    return recovered;
}

} // namespace

std::vector<Recovered> recoverCutMoves(JournalStore &store, FileSystem &fs, const Folder &folder,
                                       const FileState &identity)
{
    std::vector<Recovered> recovered;
    const SysResult<std::vector<JournalEntry>> entries = store.journals(identity);
    if (!entries)
        return recovered;
    for (const JournalEntry &entry : *entries) {
        if (entry.state != JournalState::Open)
            continue;
        SysResult<std::unique_ptr<JournalFile>> journal = store.reopen(identity, entry);
        if (!journal)
            continue; // its pass still runs
        const SysResult<JournalReading> read = store.read(identity, entry);
        if (!read)
            continue;
        const JournalReading &reading = *read;
        if (reading.fault != JournalFault::None || reading.pass.undone)
            continue;
        if (reading.pass.id.empty()) {
            // Its pass stopped before the header was out and moved nothing: closed as it is, so that it
            // never reads as damaged and hides the passes before it.
            store.settle(identity, **journal, JournalState::Closed);
            continue;
        }
        for (const JournalMove &move : reading.pass.moves) {
            if (move.mark)
                continue;
            Recovered done = finishCutMove(fs, folder, move, reading.pass.id);
            (*journal)->add(markLine(move.seq, done.mark, done.leftOver));
            if (done.mark != MoveMark::Kept)
                recovered.push_back(std::move(done));
        }
        if (!reading.pass.ended)
            (*journal)->add(endLine(reading.pass.moves.size()));
        store.settle(identity, **journal, JournalState::Closed);
    }
    return recovered;
}

} // namespace kelvaro::engine
