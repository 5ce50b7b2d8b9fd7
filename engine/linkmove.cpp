// SPDX-License-Identifier: MIT
#include "engine/linkmove.h"

#include "engine/posixfs.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>

namespace kelvaro::engine {

namespace {

std::optional<FileState> regularFileState(const PosixCalls &calls, int dirFd, const std::string &name)
{
    struct stat st
    {
    };
    if (calls.fstatat(dirFd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stateOf(st);
}

} // namespace

// The source is unlinked only while it is still the file that was linked: another program may have put a
// file of its own under that name in the meantime.
MoveResult moveByLink(const PosixCalls &calls, int dirFd, const std::string &from, const std::string &to)
{
    if (calls.linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) {
        const int error = errno;
        return error == EEXIST ? MoveResult{MoveStatus::TargetExists} : MoveResult{MoveStatus::Refused, error};
    }
    const std::optional<FileState> linked = regularFileState(calls, dirFd, to);
    if (!linked) // the new name went at once; the file still stands under its old one
        return {MoveStatus::Refused, errno};
    const std::optional<FileState> source = regularFileState(calls, dirFd, from);
    if (!source || !source->sameFile(*linked))
        return {MoveStatus::Moved};
    if (calls.unlinkat(dirFd, from.c_str(), 0) == 0)
        return {MoveStatus::Moved};
    const int error = errno;
    if (calls.unlinkat(dirFd, to.c_str(), 0) == 0)
        return {MoveStatus::Refused, error};
    return {MoveStatus::LeftUnderTwoNames, errno};
}

} // namespace kelvaro::engine
