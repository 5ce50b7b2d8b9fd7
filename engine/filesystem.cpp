// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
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

} // namespace

PosixFileSystem::~PosixFileSystem()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PosixFileSystem::listFolder(const std::string &folder, std::vector<FolderEntry> &out)
{
    DirStream dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.get())
        return false;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const int dirFd = dirfd(dir.get());
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir.get());
        if (!entry)
            return errno == 0;
        if (isRegularEntry(dirFd, entry))
            out.push_back({entry->d_name, prefix + entry->d_name});
    }
}

std::optional<std::int64_t> PosixFileSystem::fileSize(const std::string &path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

bool PosixFileSystem::open(const std::string &path)
{
    if (m_fd >= 0)
        return false;
    // O_NONBLOCK: a FIFO put in a file's place must not hang the window; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<std::int64_t>(st.st_size);
    return true;
}

std::optional<std::int64_t> PosixFileSystem::openSize()
{
    if (m_fd < 0)
        return std::nullopt;
    return m_size;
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
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return MoveResult::Refused;

    // The file system cannot rename without replacing: a hard link fails on an existing name, so the
    // file is never lost and nothing is overwritten.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? MoveResult::TargetExists : MoveResult::Refused;
    if (unlink(from.c_str()) != 0) {
        unlink(to.c_str());
        return MoveResult::Refused;
    }
    return MoveResult::Moved;
}

} // namespace kelvaro::engine
