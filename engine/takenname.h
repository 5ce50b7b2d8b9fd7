// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_TAKENNAME_H
#define KELVARO_ENGINE_TAKENNAME_H

#include "engine/filesystem.h"
#include "engine/rowstatus.h"

#include <string_view>

namespace kelvaro::engine {

struct FileTable;

// Whether a folder entry of this name can stand in the way of a new name, which always ends in ".mp3":
// the scan keeps such folders' names for the preview.
bool canTakeANewName(std::string_view entry);

// Whether a failed rename or link says the target's name is taken: nothing was touched then.
bool isNameTaken(int error);

// Predicts what the rename pass will find when it moves the rows in List1 order, into each row's fact: a
// name another file or folder has, one an earlier row takes first, or a file that has its name already.
// The move itself refuses a taken name (RENAME_NOREPLACE, or a link), so the pass needs no test of its own.
void markTakenNames(FileTable &table);

// What a move's result means for its row: Renamed, NameTaken, Gone (ENOENT: the source went), Refused or
// LeftUnderTwoNames.
RowStatus statusOfMove(const MoveResult &moved);

} // namespace kelvaro::engine

#endif
