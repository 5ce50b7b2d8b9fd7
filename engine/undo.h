// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_UNDO_H
#define KELVARO_ENGINE_UNDO_H

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "engine/renamepass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro::engine {

struct Session;

// What became of one file of an undo.
enum class UndoStatus {
    Restored,          // back under its old name
    AlreadyBack,       // it had its old name already
    Changed,           // the file under the new name is another now, or gone
    OldNameTaken,      // something else has the old name
    Refused,           // the file system refused the move; `error` says why
    LeftUnderTwoNames, // the move back was cut short: the file has its old name and `leftOver` too
};

struct UndoRow
{
    std::string newName; // the name the pass gave
    std::string oldName; // the name it had before
    UndoStatus status = UndoStatus::Changed;
    int error = 0;
    std::string leftOver;
};

// The newest pass of a folder not yet undone, ready to be taken back.
struct UndoPlan
{
    enum class State {
        Ready,
        Nothing,          // no pass of this folder moved a file that is not back already
        Damaged,          // the newest journal cannot be trusted: see `fault`; nothing is moved
        Busy,             // its pass is still running
        Unreadable,       // the store could not be read; `error` says why
        FolderUnreadable, // the work folder cannot be opened; `error` says why
    };
    State state = State::Nothing;
    JournalFault fault = JournalFault::None;
    std::size_t badLine = 0;
    int error = 0;
    JournalEntry entry;
    JournalPass pass;               // its moves are in `moves`, not here
    std::vector<JournalMove> moves; // the moves to take back, in the pass's order
    std::unique_ptr<JournalFile> journal;
    JournalStore *store = nullptr;
    FileState identity; // the folder's
};

// Finds the newest pass over the work folder not yet undone whose files are not all back already. Never
// fails: the plan says why there is nothing to take back.
UndoPlan planUndo(const Session &session, FileSystem &fs, JournalStore &store);

struct UndoOutcome
{
    std::vector<UndoRow> rows; // newest move first, the order in which they are taken back
    std::int64_t restored = 0;
    bool stopped = false;
    int folderError = 0; // the work folder could not be opened again, or is another now (ESTALE): nothing moved
};

// Moves each file of the plan back, newest move first, only while the file under the new name is still
// the one the pass moved and the old name is free; marks the journal undone; makes the folder durable.
// The names of the moves taken back go to the outcome's rows.
UndoOutcome runUndo(const Session &session, FileSystem &fs, UndoPlan &plan, const PassOptions &options);

} // namespace kelvaro::engine

#endif
