// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_WHEREABOUTS_H
#define KELVARO_ENGINE_WHEREABOUTS_H

#include "engine/filesystem.h"
#include "engine/journal.h"

#include <string>
#include <vector>

namespace kelvaro::engine {

// Which of its names a journalled move's file has now: its old one, its new one, and the private names of
// its pass. Undo and the recovery of a move cut short both go by it.
struct Whereabouts
{
    bool from = false;
    bool to = false;
    std::vector<std::string> privates; // private names of the pass that hold it
};

// Looks for the file of `move` under each of its names in `folder`: a name counts only while the file
// under it is still the file that was renamed.
Whereabouts locate(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId);

} // namespace kelvaro::engine

#endif
