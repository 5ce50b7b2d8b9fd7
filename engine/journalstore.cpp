// SPDX-License-Identifier: MIT
#include "engine/journalstore.h"

#include "engine/homefolder.h"
#include "engine/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kOpen = ".open";
constexpr std::string_view kClosed = ".journal";
constexpr std::string_view kUndone = ".undone";

std::string_view suffixOf(JournalState state)
{
    switch (state) {
    case JournalState::Open:
        return kOpen;
    case JournalState::Closed:
        break;
    case JournalState::Undone:
        return kUndone;
    }
    return kClosed;
}

std::optional<JournalEntry> entryOf(std::string_view name)
{
    for (const JournalState state : {JournalState::Open, JournalState::Closed, JournalState::Undone}) {
        const std::string_view suffix = suffixOf(state);
        if (name.size() > suffix.size() && name.ends_with(suffix))
            return JournalEntry{std::string(name.substr(0, name.size() - suffix.size())), state};
    }
    return std::nullopt;
}

// Owns a descriptor for the length of a call.
class Descriptor
{
public:
    Descriptor(const PosixCalls &calls, int fd) : m_calls(calls), m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            m_calls.close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    const PosixCalls &m_calls;
    int m_fd;
};

// Writes `bytes` whole, or as far as the file takes them: `done` says how far, so a later try goes on
// from there and never writes a piece twice.
SysStatus writeAll(const PosixCalls &calls, int fd, std::string_view bytes, std::size_t &done)
{
    done = 0;
    while (done < bytes.size()) {
        const ssize_t written = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return SysStatus::failure(written < 0 ? errno : EIO);
        done += static_cast<std::size_t>(written);
    }
    return {};
}

// Parses the journal open at `fd` a piece at a time; stops at the first fault.
SysResult<JournalReading> parseAll(const PosixCalls &calls, int fd)
{
    JournalParser parser;
    std::vector<char> buffer(std::size_t(1) << 16);
    for (off_t offset = 0;;) {
        const ssize_t got = calls.pread(fd, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SysStatus::failure(errno);
        if (got == 0 || !parser.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got))))
            return parser.finish();
        offset += got;
    }
}

// Where the last whole line of a file of `size` bytes ends: 0 when there is none. Only the tail is read.
SysResult<off_t> lastLineEnd(const PosixCalls &calls, int fd, off_t size)
{
    char buffer[1 << 12];
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof buffer));
        const ssize_t got = calls.pread(fd, buffer, static_cast<std::size_t>(end - start), start);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SysStatus::failure(errno);
        if (got < end - start) // shorter than it was a moment ago: look again from where it ends now
            return lastLineEnd(calls, fd, start + got);
        for (off_t i = got; i-- > 0;)
            if (buffer[i] == '\n')
                return start + i + 1;
        end = start;
    }
    return off_t(0);
}

} // namespace

std::string JournalEntry::fileName() const
{
    return stamp + std::string(suffixOf(state));
}

JournalFile::JournalFile(PosixCalls calls, int fd, JournalEntry entry)
    : m_calls(std::move(calls)), m_fd(fd), m_entry(std::move(entry))
{
}

JournalFile::~JournalFile()
{
    m_calls.close(m_fd); // the lock goes with the descriptor
}

SysStatus JournalFile::flush()
{
    std::size_t done = 0;
    const SysStatus written = writeAll(m_calls, m_fd, m_pending, done);
    m_pending.erase(0, done);
    return written;
}

SysStatus JournalFile::sync()
{
    if (const SysStatus written = flush(); !written)
        return written;
    return m_calls.fsync(m_fd) == 0 ? SysStatus() : SysStatus::failure(errno);
}

JournalStore::JournalStore(std::string root, PosixCalls calls) : m_root(std::move(root)), m_calls(std::move(calls)) {}

std::string JournalStore::defaultRoot()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + "/kelvaro";
}

std::string JournalStore::folderOf(const FileState &identity) const
{
    return m_root + "/" + std::to_string(identity.device) + "-" + std::to_string(identity.inode);
}

// Makes `folder` and every missing folder above it, 0700 as the base directory of user state asks.
SysStatus JournalStore::makeFolders(const std::string &folder) const
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (m_calls.mkdirat(AT_FDCWD, part.c_str(), 0700) != 0 && errno != EEXIST)
            return SysStatus::failure(errno);
        if (slash == std::string::npos)
            return {};
    }
}

SysResult<std::unique_ptr<JournalFile>> JournalStore::begin(const std::string &folder, const FileState &identity,
                                                            std::int64_t nowNs, int pid)
{
    const std::string place = folderOf(identity);
    if (const SysStatus made = makeFolders(place); !made)
        return made;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%020lld-%d", static_cast<long long>(nowNs), pid);
    JournalEntry entry{stamp, JournalState::Open};
    const std::string path = place + "/" + entry.fileName();
    Descriptor fd(m_calls,
                  m_calls.openat(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return SysStatus::failure(errno);
    // A journal without its header is no journal: none is left behind for a later run to take up.
    const auto failed = [&](int error) {
        m_calls.unlinkat(AT_FDCWD, path.c_str(), 0);
        return SysStatus::failure(error);
    };
    if (m_calls.flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return failed(errno);
    auto journal = std::make_unique<JournalFile>(m_calls, fd.release(), std::move(entry));
    journal->add(headerLines(folder, identity, stamp));
    if (const SysStatus written = journal->flush(); !written)
        return failed(written.error());
    return journal;
}

SysResult<std::vector<JournalEntry>> JournalStore::journals(const FileState &identity)
{
    std::vector<JournalEntry> entries;
    Descriptor fd(m_calls, m_calls.openat(AT_FDCWD, folderOf(identity).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return entries;
        return SysStatus::failure(errno);
    }
    DIR *dir = m_calls.fdopendir(fd.release());
    if (!dir)
        return SysStatus::failure(errno);
    for (;;) {
        errno = 0;
        const dirent *entry = m_calls.readdir(dir);
        if (!entry)
            break;
        if (std::optional<JournalEntry> journal = entryOf(entry->d_name))
            entries.push_back(std::move(*journal));
    }
    const int error = errno;
    m_calls.closedir(dir);
    if (error != 0)
        return SysStatus::failure(error);
    std::sort(entries.begin(), entries.end(),
              [](const JournalEntry &a, const JournalEntry &b) { return a.stamp > b.stamp; });
    return entries;
}

SysResult<JournalReading> JournalStore::read(const FileState &identity, const JournalEntry &entry)
{
    const Descriptor fd(m_calls, m_calls.openat(AT_FDCWD, (folderOf(identity) + "/" + entry.fileName()).c_str(),
                                                O_RDONLY | O_CLOEXEC, 0));
    if (fd.get() < 0)
        return SysStatus::failure(errno);
    return parseAll(m_calls, fd.get());
}

SysResult<std::unique_ptr<JournalFile>> JournalStore::reopen(const FileState &identity, const JournalEntry &entry)
{
    Descriptor fd(m_calls, m_calls.openat(AT_FDCWD, (folderOf(identity) + "/" + entry.fileName()).c_str(),
                                          O_RDWR | O_APPEND | O_CLOEXEC, 0));
    if (fd.get() < 0)
        return SysStatus::failure(errno);
    if (m_calls.flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return SysStatus::failure(errno);
    struct stat st
    {
    };
    if (m_calls.fstat(fd.get(), &st) != 0)
        return SysStatus::failure(errno);
    const SysResult<off_t> kept = lastLineEnd(m_calls, fd.get(), st.st_size);
    if (!kept)
        return kept.status();
    if (*kept != st.st_size && m_calls.ftruncate(fd.get(), *kept) != 0)
        return SysStatus::failure(errno);
    return std::make_unique<JournalFile>(m_calls, fd.release(), entry);
}

SysStatus JournalStore::settle(const FileState &identity, JournalFile &journal, JournalState state)
{
    if (const SysStatus synced = journal.sync(); !synced)
        return synced;
    const std::string place = folderOf(identity);
    const JournalEntry settled{journal.entry().stamp, state};
    if (m_calls.renameat2(AT_FDCWD, (place + "/" + journal.entry().fileName()).c_str(), AT_FDCWD,
                          (place + "/" + settled.fileName()).c_str(), 0) != 0)
        return SysStatus::failure(errno);
    journal.rename(settled);
    // The new name must survive a crash as the contents do.
    const Descriptor folder(m_calls, m_calls.openat(AT_FDCWD, place.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (folder.get() < 0 || m_calls.fsync(folder.get()) != 0)
        return SysStatus::failure(errno);
    return {};
}

void JournalStore::prune(const FileState &identity)
{
    const SysResult<std::vector<JournalEntry>> entries = journals(identity);
    if (!entries)
        return;
    const std::string place = folderOf(identity);
    for (std::size_t i = kKept; i < entries->size(); ++i)
        m_calls.unlinkat(AT_FDCWD, (place + "/" + (*entries)[i].fileName()).c_str(), 0);
}

} // namespace kelvaro::engine
