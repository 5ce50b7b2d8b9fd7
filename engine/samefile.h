// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SAMEFILE_H
#define KELVARO_ENGINE_SAMEFILE_H

#include "engine/filesystem.h"

#include <cstdint>

namespace kelvaro::engine {

// Who a file was when a pass planned to rename it, and how it stood: what the journal keeps of it, and what
// undo and the recovery of a move cut short look for.
struct RenamedFile
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    static constexpr RenamedFile of(const FileState &state)
    {
        return {state.device, state.inode, state.size, state.modifiedNs};
    }
    // As a file state, for the calls that ask who a file is.
    constexpr FileState state() const { return {device, inode, size, modifiedNs, 0}; }
    friend bool operator==(const RenamedFile &, const RenamedFile &) = default;
};

// Whether the file that stands as `now` is still the one that was renamed: the same file, and unchanged since.
// A move keeps device, inode, size and modification time alike; an inode can be reused by another file, and a
// file rewritten in place is another song, so all four must match.
constexpr bool isStillTheFile(const RenamedFile &file, const FileState &now)
{
    return now.device == file.device && now.inode == file.inode && now.size == file.size &&
           now.modifiedNs == file.modifiedNs;
}

} // namespace kelvaro::engine

#endif
