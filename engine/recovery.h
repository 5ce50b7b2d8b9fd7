// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RECOVERY_H
#define KELVARO_ENGINE_RECOVERY_H

#include "engine/filesystem.h"
#include "engine/journal.h"

#include <string>
#include <vector>

namespace kelvaro::engine {

class JournalStore;

// A move of an earlier pass that a kill cut short, and what became of it.
struct Recovered
{
    std::string from;
    std::string to;
    MoveMark mark = MoveMark::Kept;
    std::string leftOver; // TwoNames: the second name that could not be dropped
};

// Finishes the moves that passes killed part-way left open in `folder`: a file under its old and its new
// name, or under its new name and a private one, keeps only its new name. Each such journal is then closed,
// so undo takes it back like any other. Returns the moves that had happened; journals still being
// written, or that cannot be read, are left as they are.
std::vector<Recovered> recoverCutMoves(JournalStore &store, FileSystem &fs, const Folder &folder,
                                       const FileState &identity);

} // namespace kelvaro::engine

#endif
