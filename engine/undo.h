// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_UNDO_H
#define KELVARO_ENGINE_UNDO_H

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "engine/recovery.h"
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
    std::string newName{}; // the name the pass gave
    std::string oldName{}; // the name it had before
    UndoStatus status = UndoStatus::Changed;
    int error = 0;
    std::string leftOver{};
};

// The newest pass of a folder not yet undone, ready to be taken back, with the folder's lock held.
struct UndoPlan
{
    enum class State {
        Ready,
        Nothing,          // no pass of this folder moved a file that is not back already
        Damaged,          // the newest journal cannot be trusted: see `fault`; nothing is moved
        OtherFolder,      // the newest journal was written for another folder that had this one's inode
        Busy,             // another run holds the folder: `store` says which
        StoreRefused,     // the store cannot be used: `store` says why and where
        Unreadable,       // a journal could not be read; `error` says why
        FolderUnreadable, // the work folder cannot be opened; `error` says why
    };
    State state = State::Nothing;
    JournalFault fault = JournalFault::None;
    std::size_t badLine = 0;
    int error = 0;
    StoreProblem store;
    JournalEntry entry;
    std::string journalPath;        // the journal's file, for messages
    std::string passFolder;         // the folder's path when it was renamed
    std::vector<JournalMove> moves; // the moves to take back, in the pass's order
    bool cutShort = false;          // the journal ends without its end line: what it holds is all that can be undone
    bool again = false;             // an earlier undo of this pass left these files where they were
    RecoveryOutcome recovered;
    std::unique_ptr<FolderJournals> journals;
    FileState identity; // the folder's
};

// Finds the newest pass over the work folder not yet undone whose files are not all back already, once what
// an earlier run cut short is finished. Never fails: the plan says why there is nothing to take back.
UndoPlan planUndo(const Session &session, FileSystem &fs, JournalStore &store);

struct UndoOutcome
{
    std::vector<UndoRow> rows; // newest move first, the order in which they are taken back
    std::int64_t restored = 0;
    bool stopped = false;
    int folderError = 0;  // the work folder could not be opened again, or is another now (ESTALE): nothing moved
    int journalError = 0; // the journal could not be written: the files from there on were not moved back
};

// Whether every file of an undo is back under its old name.
bool everyFileBack(const UndoOutcome &outcome);

// Moves each file of the plan back, newest move first, only while the file under the new name is still
// the one the pass moved and the old name is free. Each batch of back lines is on disk before its first
// move. The journal is named undone only once every file is back; the files left alone are offered again by
// the next undo. The names of the moves taken back go to the outcome's rows.
UndoOutcome runUndo(const Session &session, FileSystem &fs, UndoPlan &plan, const PassOptions &options);

} // namespace kelvaro::engine

#endif
