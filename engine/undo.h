// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_UNDO_H
#define KELVARO_ENGINE_UNDO_H

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/journalstore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

inline constexpr std::string_view kNothingToUndo = "这个目录没有可以撤销的改名";
inline constexpr std::string_view kUndoTitle = "撤销上次改名";
// 要把上次改名的N个文件改回原来的名字吗？
std::string undoQuestion(std::int64_t files);
// 撤销完成，共N个文件，改回了M个文件
std::string undoSummaryText(std::int64_t files, std::int64_t restored);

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
        Nothing,   // no pass of this folder moved a file that is not back already
        Damaged,   // the newest journal cannot be trusted: see `fault`; nothing is moved
        Busy,      // its pass is still running
        Unreadable // the store could not be read; `error` says why
    };
    State state = State::Nothing;
    JournalFault fault = JournalFault::None;
    std::size_t badLine = 0;
    int error = 0;
    JournalEntry entry;
    JournalPass pass;               // its moves are in `moves`, not here
    std::vector<JournalMove> moves; // the moves to take back, in the pass's order
    std::unique_ptr<JournalFile> journal;
    FileState identity; // the folder's
};

// Finds the newest pass over `folder` not yet undone whose files are not all back already.
UndoPlan planUndo(JournalStore &store, FileSystem &fs, const Folder &folder, const FileState &identity);

struct UndoOutcome
{
    std::vector<UndoRow> rows; // newest move first, the order in which they are taken back
    std::int64_t restored = 0;
    bool stopped = false;
};

// Moves each file of the plan back, newest move first, only while the file under the new name is still
// the one the pass moved and the old name is free; marks the journal undone; makes the folder durable.
// The names of the moves taken back go to the outcome's rows.
UndoOutcome undoPass(UndoPlan &plan, JournalStore &store, FileSystem &fs, const Folder &folder,
                     const std::atomic<bool> *stop = nullptr);

class Dialogs;
struct Session;

// What the window's undo came to.
struct UndoRun
{
    UndoPlan::State state = UndoPlan::State::Nothing; // Ready: the user was asked
    bool confirmed = false;
    std::optional<UndoOutcome> outcome;
};

// Undo as the window offers it for the work folder: says when there is nothing to undo (or why it cannot
// be), else asks for confirmation, takes the last pass back, reports, and always ends with a scan.
UndoRun undoLastPass(Session &session, FileSystem &fs, JournalStore &store, Dialogs &dialogs, unsigned threads);

// The message for a plan that cannot be taken back: nothing to undo, a damaged journal, a pass still
// running, a store that cannot be read.
std::string undoRefusalText(const UndoPlan &plan);

} // namespace kelvaro::engine

#endif
