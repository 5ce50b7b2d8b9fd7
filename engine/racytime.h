// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RACYTIME_H
#define KELVARO_ENGINE_RACYTIME_H

#include "engine/filesystem.h"

#include <cstdint>

namespace kelvaro::engine {

// How much older than a read a file's times must be before they prove that its contents are the ones read.
// A file changed within the same tick as the read, or on a file system with coarse times (FAT keeps two
// seconds), can show the same times before and after a change, as version-control tools know.
inline constexpr std::int64_t kRacyMarginNs = 2'000'000'000;

// Whether the times of `state` are too close to a read that began at `readStartNs` to prove anything: the
// modification time, or the change time, which a program that sets the modification time back renews.
constexpr bool isRacy(const FileState &state, std::int64_t readStartNs)
{
    const std::int64_t trustedBefore = readStartNs - kRacyMarginNs;
    return state.modifiedNs >= trustedBefore || state.changedNs >= trustedBefore;
}

} // namespace kelvaro::engine

#endif
