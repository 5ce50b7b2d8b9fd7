// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvaro::engine {

namespace {

// Owns a DIR stream for the length of one listing.
class DirStream
{
public:
    explicit DirStream(int fd) : m_dir(fd >= 0 ? fdopendir(fd) : nullptr)
    {
        if (!m_dir && fd >= 0)
            ::close(fd);
    }
    ~DirStream()
    {
        if (m_dir)
            closedir(m_dir);
    }
    DirStream(const DirStream &) = delete;
    DirStream &operator=(const DirStream &) = delete;

    DIR *get() const { return m_dir; }

private:
    DIR *m_dir;
};

bool isRegularEntry(int dirFd, const dirent *entry)
{
    if (entry->d_type == DT_REG)
        return true;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return false;
    struct stat st
    {
    };
    return fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

std::int64_t nanoseconds(const timespec &t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileState stateOf(const struct stat &st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

std::optional<FileState> regularFileState(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stateOf(st);
}

} // namespace

PosixCalls PosixCalls::system()
{
    return {
        [](const char *from, const char *to, unsigned flags) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, flags); },
        [](const char *from, const char *to) { return ::link(from, to); },
        [](const char *path) { return ::unlink(path); },
        [](DIR *dir) { return ::readdir(dir); },
    };
}

PosixFileSystem::PosixFileSystem(PosixCalls calls) : m_calls(std::move(calls)) {}

PosixFileSystem::~PosixFileSystem()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ListStatus PosixFileSystem::listFolder(const std::string &folder, std::vector<FolderEntry> &out)
{
    DirStream dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.get())
        return ListStatus::Unreadable;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const int dirFd = dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent *entry = m_calls.readdir(dir.get());
        if (!entry)
            return errno == 0 ? ListStatus::Complete : ListStatus::Incomplete;
        if (isRegularEntry(dirFd, entry))
            out.push_back({entry->d_name, prefix + entry->d_name});
    }
}

std::optional<std::int64_t> PosixFileSystem::fileSize(const std::string &path)
{
    const std::optional<FileState> state = regularFileState(path);
    return state ? std::optional(state->size) : std::nullopt;
}

std::optional<FileState> PosixFileSystem::fileState(const std::string &path)
{
    return regularFileState(path);
}

bool PosixFileSystem::open(const std::string &path)
{
    if (m_fd >= 0) {
        m_openError = EBUSY;
        return false;
    }
    // O_NONBLOCK: a FIFO put in a file's place must not hang the window; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        m_openError = errno;
        return false;
    }
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_openError = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_openError = 0;
    m_state = stateOf(st);
    return true;
}

std::optional<std::int64_t> PosixFileSystem::openSize()
{
    if (m_fd < 0)
        return std::nullopt;
    return m_state.size;
}

std::optional<FileState> PosixFileSystem::openState()
{
    if (m_fd < 0)
        return std::nullopt;
    return m_state;
}

std::optional<std::size_t> PosixFileSystem::readAt(std::int64_t offset, char *buffer, std::size_t n)
{
    if (m_fd < 0 || offset < 0)
        return std::nullopt;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(m_fd, buffer + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool PosixFileSystem::close()
{
    if (m_fd < 0)
        return false;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

MoveResult PosixFileSystem::move(const std::string &from, const std::string &to)
{
    if (m_calls.renameNoReplace(from.c_str(), to.c_str(), RENAME_NOREPLACE) == 0)
        return {MoveStatus::Moved};
    const int error = errno;
    if (error == EEXIST)
        return {MoveStatus::TargetExists};
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        return {MoveStatus::Refused, error};
    return moveByLink(from, to);
}

// For file systems that cannot rename without replacing (NFS, some FUSE): a hard link fails on an
// existing name, so nothing is overwritten. The source is unlinked only while it is still the file
// that was linked: another program may have put a file of its own under that name in the meantime.
MoveResult PosixFileSystem::moveByLink(const std::string &from, const std::string &to)
{
    if (m_calls.link(from.c_str(), to.c_str()) != 0) {
        const int error = errno;
        return error == EEXIST ? MoveResult{MoveStatus::TargetExists} : MoveResult{MoveStatus::Refused, error};
    }
    const std::optional<FileState> linked = regularFileState(to);
    if (!linked) // the new name went at once; the file still stands under its old one
        return {MoveStatus::Refused, errno};
    const std::optional<FileState> source = regularFileState(from);
    if (!source || !source->sameFile(*linked))
        return {MoveStatus::Moved};
    if (m_calls.unlink(from.c_str()) == 0)
        return {MoveStatus::Moved};
    const int error = errno;
    if (m_calls.unlink(to.c_str()) == 0)
        return {MoveStatus::Refused, error};
    return {MoveStatus::LeftUnderTwoNames, errno};
}

std::int64_t PosixFileSystem::nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace kelvaro::engine
