// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_LINKMOVE_H
#define KELVARO_ENGINE_LINKMOVE_H

#include "engine/filesystem.h"
#include "engine/posixcalls.h"

#include <string>

namespace kelvaro::engine {

// Moves `from` to `to` inside the folder `dirFd` on a file system that cannot rename without replacing
// (NFS, some FUSE mounts): a hard link fails on an existing name, so nothing is ever overwritten.
MoveResult moveByLink(const PosixCalls &calls, int dirFd, const std::string &from, const std::string &to);

} // namespace kelvaro::engine

#endif
