// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_LINKMOVE_H
#define KELVARO_ENGINE_LINKMOVE_H

#include "engine/filesystem.h"
#include "engine/posixcalls.h"

#include <string>

namespace kelvaro::engine {

// Moves `from` to `to` inside the folder `dirFd` on a file system that cannot rename without replacing
// (NFS, some FUSE mounts). A hard link fails on an existing name, so nothing is overwritten; the source
// is then parked under `privateName` and unlinked there only once it proves to be the file just linked.
// A file another program put under the source name meanwhile is put back, never deleted.
MoveResult moveByLink(const PosixCalls &calls, int dirFd, const std::string &from, const std::string &to,
                      const std::string &privateName);

// Drops `name`, a second name of the file `identity`: parked under `privateName` (unless it is that name
// already) and unlinked only once it proves to be that file. ESTALE, with nothing removed, when it is not.
SysStatus dropSecondName(const PosixCalls &calls, int dirFd, const std::string &name, const FileState &identity,
                         const std::string &privateName);

} // namespace kelvaro::engine

#endif
