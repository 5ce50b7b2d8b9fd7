// SPDX-License-Identifier: MIT
#include "engine/linkmove.h"

#include "engine/posixfs.h"
#include "engine/takenname.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace kelvaro::engine {

namespace {

std::optional<FileState> stateAt(const PosixCalls &calls, int dirFd, const std::string &name)
{
    struct stat st
    {
    };
    if (calls.fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return stateOf(st);
}

// The private name holds a file that is not ours: another program put it under the source name just
// before we parked it. It goes back under that name, which link never takes from anyone.
MoveResult putBack(const PosixCalls &calls, int dirFd, const std::string &from, const std::string &privateName)
{
    if (calls.linkat(dirFd, privateName.c_str(), dirFd, from.c_str(), 0) == 0 &&
        calls.unlinkat(dirFd, privateName.c_str(), 0) == 0)
        return {MoveStatus::Moved};
    return {MoveStatus::Moved, 0, privateName};
}

} // namespace

SysStatus dropSecondName(const PosixCalls &calls, int dirFd, const std::string &name, const FileState &identity,
                         const std::string &privateName)
{
    if (name != privateName) {
        if (stateAt(calls, dirFd, privateName))
            return SysStatus::failure(EEXIST);
        if (calls.renameat2(dirFd, name.c_str(), dirFd, privateName.c_str(), 0) != 0)
            return SysStatus::failure(errno);
    }
    struct stat parked
    {
    };
    // The file must still have its other name: a last name is never dropped.
    const bool ours = calls.fstatat(dirFd, privateName.c_str(), &parked, AT_SYMLINK_NOFOLLOW) == 0 &&
                      stateOf(parked).sameFile(identity) && parked.st_nlink >= 2;
    if (!ours) {
        if (name != privateName)
            putBack(calls, dirFd, name, privateName);
        return SysStatus::failure(ESTALE);
    }
    return calls.unlinkat(dirFd, privateName.c_str(), 0) == 0 ? SysStatus() : SysStatus::failure(errno);
}

MoveResult moveByLink(const PosixCalls &calls, int dirFd, const std::string &from, const std::string &to,
                      const std::string &privateName)
{
    if (stateAt(calls, dirFd, privateName))
        return {MoveStatus::Refused, EEXIST}; // not private after all: never park anything over it
    if (calls.linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) {
        const int error = errno;
        return isNameTaken(error) ? MoveResult{MoveStatus::TargetExists} : MoveResult{MoveStatus::Refused, error};
    }
    const std::optional<FileState> linked = stateAt(calls, dirFd, to);
    if (!linked) // the new name went at once; the file still stands under its old one
        return {MoveStatus::Refused, errno};
    if (calls.renameat2(dirFd, from.c_str(), dirFd, privateName.c_str(), 0) != 0)
        return {MoveStatus::LeftUnderTwoNames, errno, from};
    const std::optional<FileState> parked = stateAt(calls, dirFd, privateName);
    if (!parked || !parked->sameFile(*linked))
        return putBack(calls, dirFd, from, privateName);
    if (calls.unlinkat(dirFd, privateName.c_str(), 0) != 0)
        return {MoveStatus::LeftUnderTwoNames, errno, privateName};
    return {MoveStatus::Moved};
}

} // namespace kelvaro::engine
