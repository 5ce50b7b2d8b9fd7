// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RENAMEPASS_H
#define KELVARO_ENGINE_RENAMEPASS_H

#include "engine/filesystem.h"
#include "engine/journalstore.h"
#include "engine/recovery.h"
#include "engine/rowstatus.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvaro::engine {

struct Session;

// What a front end may tell a pass or an undo while it runs.
struct PassOptions
{
    const std::atomic<bool> *stop = nullptr; // once set, the run ends after the file in hand
    int pid = 0;                             // names the journal, with the time
};

// What a rename pass will work on, made before the user is asked: the folder's lock is held from then on.
struct RenamePlan
{
    enum class State {
        Ready,
        FolderUnreadable, // the work folder cannot be opened: every row in scope will say why
        Busy,             // another run holds the folder: `store` says which; nothing may move
        StoreRefused,     // the journals cannot be kept: `store` says why and where; nothing may move
    };
    State state = State::Ready;
    int error = 0; // FolderUnreadable: the errno
    StoreProblem store;
    FileState identity;                       // the folder's
    std::unique_ptr<FolderJournals> journals; // none only for tests, which keep no journal
    std::size_t files = 0;                    // rows in scope
};

struct RowOutcome
{
    std::string oldName; // as in List1
    std::string newName; // the name the pass tried to give; empty when it found none
    RowStatus status = RowStatus::NoTitle;
    int error = 0;          // errno, for Unreadable, Refused and LeftUnderTwoNames
    std::string leftOver{}; // LeftUnderTwoNames: the file's other name; Renamed: where another program's file
                            // that stood in the way of the move had to be left (empty when none)
};

struct RenameOutcome
{
    std::int64_t processed = 0;   // rows in scope that the pass took
    std::int64_t renamed = 0;     // files moved
    std::vector<RowOutcome> rows; // one per row taken, in List1 order
    int journalError = 0;         // the journal could not be written: no file was moved after that
    int journalCloseError = 0;    // the journal was written but could not be closed: the next pass does it
    bool stopped = false;         // asked to stop: the rows after the one in hand were not taken
    RecoveryOutcome recovered;    // moves an earlier run left cut short, finished first
};

// Looks at the work folder, and takes its lock in `store` (none: no journal, for tests), before the user is
// asked whether to rename. Never fails: the plan says why not.
RenamePlan planRename(const Session &session, FileSystem &fs, JournalStore *store);

// Moves every file in scope to its name. A file whose name the last preview showed gets that name, and only
// while it still stands as the preview found it; without a preview the names are worked out now. Every move
// is in the journal before it is made, and the journal and the folder are on disk when it returns. The
// table's names go to the outcome: the caller scans the folder again.
RenameOutcome runRename(Session &session, FileSystem &fs, RenamePlan &plan, const PassOptions &options);

} // namespace kelvaro::engine

#endif
