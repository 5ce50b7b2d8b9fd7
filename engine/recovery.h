// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RECOVERY_H
#define KELVARO_ENGINE_RECOVERY_H

#include "engine/filesystem.h"
#include "engine/journal.h"

#include <string>
#include <vector>

namespace kelvaro::engine {

class FolderJournals;

// A move, or the undo of one, that a run cut short, and what became of it now.
struct Recovered
{
    std::string from;               // the name the file had before the move
    std::string to;                 // and the one the move gave it
    bool undo = false;              // it was an undo, moving the file from `to` back to `from`
    MoveMark mark = MoveMark::Kept; // Moved: the move is finished now; Kept: it had not happened
    std::string leftOver;           // TwoNames: the second name that could not be dropped
};

struct RecoveryOutcome
{
    std::vector<Recovered> finished; // the moves that had happened, finished now or still under two names
    int journalError = 0;            // a journal could not be written or renamed: it is tried again next time
};

// Finishes what runs cut short left in `folder`, as the open journals of `journals` tell: a file under its
// old and its new name, or under a name and a private one, keeps only the name the move or the undo was
// giving it. Each journal is then named as its run would have named it. Journals that cannot be trusted,
// or that belong to another folder, are left as they are, and their files too.
RecoveryOutcome recoverCutMoves(FolderJournals &journals, FileSystem &fs, const Folder &folder,
                                const FileState &identity);

// Whether the journal's folder is `identity`: the same device and inode, and the same creation time where
// both know one. A reused inode, or a store copied from elsewhere, must never apply a journal to another folder.
bool isJournalsFolder(const JournalPass &pass, const FileState &identity);

} // namespace kelvaro::engine

#endif
