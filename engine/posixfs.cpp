// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"

#include "engine/linkmove.h"
#include "engine/paths.h"
#include "engine/takenname.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <utility>

namespace kelvaro::engine {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Owns a DIR stream for the length of one listing.
class DirStream
{
public:
    DirStream(const PosixCalls &calls, int fd) : m_calls(calls), m_dir(fd >= 0 ? calls.fdopendir(fd) : nullptr)
    {
        if (!m_dir && fd >= 0)
            m_calls.close(fd);
    }
    ~DirStream()
    {
        if (m_dir)
            m_calls.closedir(m_dir);
    }
    DirStream(const DirStream &) = delete;
    DirStream &operator=(const DirStream &) = delete;

    DIR *get() const { return m_dir; }

private:
    const PosixCalls &m_calls;
    DIR *m_dir;
};

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Sorts one entry into `out`. A link counts as what it leads to; a dangling link, a FIFO or a socket as
// nothing.
void addEntry(const PosixCalls &calls, int dirFd, const dirent &entry, Listing &out)
{
    unsigned char type = entry.d_type;
    struct stat st
    {
    };
    if (type == DT_UNKNOWN) {
        if (calls.fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_LNK)
        out.links = true;
    if (type == DT_REG) {
        out.files.emplace_back(entry.d_name);
    } else if (type == DT_DIR) {
        out.folders.emplace_back(entry.d_name);
    } else if (type == DT_LNK && calls.fstatat(dirFd, entry.d_name, &st, 0) == 0) {
        if (S_ISREG(st.st_mode))
            out.files.emplace_back(entry.d_name);
        else if (S_ISDIR(st.st_mode))
            out.folderLinks.emplace_back(entry.d_name);
    }
}

int notRegularError(const struct stat &st)
{
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

} // namespace

std::int64_t nanoseconds(const timespec &t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileState stateOf(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

PosixFileSystem::PosixFileSystem(PosixCalls calls) : m_calls(std::move(calls))
{
    m_fds.fill(-1);
}

PosixFileSystem::~PosixFileSystem()
{
    for (const int fd : m_fds)
        if (fd >= 0)
            m_calls.close(fd);
}

SysResult<Folder> PosixFileSystem::openFolderAt(int dirFd, const std::string &name, int flags, std::string path)
{
    const int fd = m_calls.openat(dirFd, name.c_str(), flags, 0);
    if (fd < 0)
        return SysStatus::failure(errno);
    return Folder(*this, fd, std::move(path));
}

SysResult<Folder> PosixFileSystem::openFolder(const std::string &path)
{
    return openFolderAt(AT_FDCWD, path, kFolderFlags, path);
}

SysResult<Folder> PosixFileSystem::openSubfolder(const Folder &parent, const std::string &name)
{
    if (!isPlainName(name))
        return SysStatus::failure(EINVAL);
    return openFolderAt(parent.id(), name, kFolderFlags | O_NOFOLLOW, joinPath(parent.path(), name));
}

SysResult<Folder> PosixFileSystem::openBelow(const Folder &parent, const std::vector<std::string> &names)
{
    if (names.empty())
        return SysStatus::failure(EINVAL);
    std::string way;
    std::string path = parent.path();
    for (const std::string &name : names) {
        if (!isPlainName(name))
            return SysStatus::failure(EINVAL);
        way += (way.empty() ? "" : "/") + name;
        path = joinPath(path, name);
    }
    // One call for the whole way, where the kernel has it: a link anywhere on it is refused as a step at a time
    // refuses one, without each folder on the way being opened and closed, each a round trip on a network share.
    open_how how{};
    how.flags = kFolderFlags | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int fd = m_calls.openat2(parent.id(), way.c_str(), &how, sizeof how);
    if (fd >= 0)
        return Folder(*this, fd, std::move(path));
    // A kernel older than openat2, or a sandbox that forbids it; a way longer than a path may be, though each name on
    // it is short enough for a step; or a link on the way, which a step at a time tells with the errno that the user
    // is shown whichever way the kernel takes.
    if (errno == ENOSYS || errno == EPERM || errno == ENAMETOOLONG || errno == ELOOP)
        return FileSystem::openBelow(parent, names);
    return SysStatus::failure(errno);
}

SysResult<FileState> PosixFileSystem::folderState(const Folder &folder)
{
    struct stat st
    {
    };
    if (m_calls.fstat(folder.id(), &st) != 0)
        return SysStatus::failure(errno);
    return stateOf(st);
}

SysResult<FileState> PosixFileSystem::folderIdentity(const Folder &folder)
{
    SysResult<FileState> state = folderState(folder);
    // Not every file system keeps a creation time; without one the folder is known by device and inode.
    struct statx born
    {
    };
    if (state && m_calls.statx(folder.id(), "", AT_EMPTY_PATH, STATX_BTIME, &born) == 0 &&
        (born.stx_mask & STATX_BTIME) != 0)
        state->bornNs = std::int64_t(born.stx_btime.tv_sec) * 1'000'000'000 + born.stx_btime.tv_nsec;
    return state;
}

void PosixFileSystem::closeFolder(int id)
{
    if (id >= 0)
        m_calls.close(id);
}

SysStatus PosixFileSystem::list(const Folder &folder, Listing &out)
{
    // A stream of its own: readdir moves the offset of the descriptor it reads, which the folder keeps.
    const DirStream dir(m_calls, m_calls.openat(folder.id(), ".", kFolderFlags, 0));
    if (!dir.get())
        return SysStatus::failure(errno);
    for (;;) {
        errno = 0;
        const dirent *entry = m_calls.readdir(dir.get());
        if (!entry)
            return errno == 0 ? SysStatus() : SysStatus::failure(errno);
        if (!isDotOrDotDot(entry->d_name))
            addEntry(m_calls, folder.id(), *entry, out);
    }
}

SysResult<FileState> PosixFileSystem::fileState(const Folder &folder, const std::string &name)
{
    if (!isPlainName(name))
        return SysStatus::failure(EINVAL);
    struct stat st
    {
    };
    if (m_calls.fstatat(folder.id(), name.c_str(), &st, 0) != 0)
        return SysStatus::failure(errno);
    if (!S_ISREG(st.st_mode))
        return SysStatus::failure(notRegularError(st));
    return stateOf(st);
}

SysResult<FileState> PosixFileSystem::open(unsigned slot, const Folder &folder, const std::string &name)
{
    if (slot >= kReadsInFlight)
        return SysStatus::failure(EBADF);
    if (m_fds[slot] >= 0)
        return SysStatus::failure(EBUSY);
    if (!isPlainName(name))
        return SysStatus::failure(EINVAL);
    // O_NONBLOCK: a FIFO put in a file's place must not hang the window; it is refused below.
    const int fd = m_calls.openat(folder.id(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0)
        return SysStatus::failure(errno);
    struct stat st
    {
    };
    int error = 0;
    if (m_calls.fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = notRegularError(st);
    if (error != 0) {
        m_calls.close(fd);
        return SysStatus::failure(error);
    }
    m_fds[slot] = fd;
    return stateOf(st);
}

SysResult<std::size_t> PosixFileSystem::readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n)
{
    if (slot >= kReadsInFlight || m_fds[slot] < 0)
        return SysStatus::failure(EBADF);
    if (offset < 0)
        return SysStatus::failure(EINVAL);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got =
            m_calls.pread(m_fds[slot], buffer + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SysStatus::failure(errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

SysStatus PosixFileSystem::close(unsigned slot)
{
    if (slot >= kReadsInFlight || m_fds[slot] < 0)
        return SysStatus::failure(EBADF);
    const int fd = std::exchange(m_fds[slot], -1);
    return m_calls.close(fd) == 0 ? SysStatus() : SysStatus::failure(errno);
}

MoveResult PosixFileSystem::move(const Folder &folder, const std::string &from, const std::string &to,
                                 const std::string &privateName)
{
    if (!isPlainName(from) || !isPlainName(to) || !isPlainName(privateName))
        return {MoveStatus::Refused, EINVAL};
    const int dirFd = folder.id();
    if (m_calls.renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0)
        return {MoveStatus::Moved};
    const int error = errno;
    if (isNameTaken(error))
        return {MoveStatus::TargetExists};
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return {MoveStatus::Refused, error};
    return moveByLink(m_calls, dirFd, from, to, privateName);
}

SysStatus PosixFileSystem::dropSecondName(const Folder &folder, const std::string &name, const FileState &identity,
                                          const std::string &privateName)
{
    if (!isPlainName(name) || !isPlainName(privateName))
        return SysStatus::failure(EINVAL);
    return engine::dropSecondName(m_calls, folder.id(), name, identity, privateName);
}

SysStatus PosixFileSystem::syncFolder(const Folder &folder)
{
    return m_calls.fsync(folder.id()) == 0 ? SysStatus() : SysStatus::failure(errno);
}

std::int64_t PosixFileSystem::nowNs()
{
    timespec now{};
    m_calls.clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace kelvaro::engine
