// SPDX-License-Identifier: MIT
#include "engine/whereabouts.h"

#include "engine/privatename.h"
#include "engine/samefile.h"

namespace kelvaro::engine {

namespace {

// A name holds the file only when its state can be read and still passes isStillTheFile against
// the journalled file; any failed lookup, a missing name included, counts as not holding it.
bool holds(FileSystem &fs, const Folder &folder, const std::string &name, const JournalMove &move)
{
    const SysResult<FileState> state = fs.fileState(folder, name);
    return state && isStillTheFile(move.file, *state);
}

} // namespace

Whereabouts locate(FileSystem &fs, const Folder &folder, const JournalMove &move, const std::string &passId)
{
    Whereabouts where;
    where.from = holds(fs, folder, move.from, move);
    where.to = holds(fs, folder, move.to, move);
    // Every private use is tried, so `privates` may list several names, in kPrivateUses order.
    for (const PrivateUse use : kPrivateUses) {
        std::string name = privateName(passId, move.index, use);
        if (holds(fs, folder, name, move))
            where.privates.push_back(std::move(name));
    }
    return where;
}

} // namespace kelvaro::engine
