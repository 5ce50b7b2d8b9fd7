// SPDX-License-Identifier: MIT
#include "engine/journalstore.h"

#include "engine/homefolder.h"
#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
constexpr std::string_view kLock = ".lock";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A journal is never followed through a link, and a FIFO put in its place never blocks.
constexpr int kJournalFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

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

// The pass number a pass id begins with: ten digits and a dash. A version 1 id begins with twenty.
std::uint64_t passNumberOf(std::string_view passId)
{
    std::uint64_t number = 0;
    if (passId.size() > 10 && passId[10] == '-' &&
        std::from_chars(passId.data(), passId.data() + 10, number).ptr == passId.data() + 10)
        return number;
    return 0;
}

std::optional<JournalEntry> entryOf(std::string_view name)
{
    for (const JournalState state : {JournalState::Open, JournalState::Closed, JournalState::Undone}) {
        const std::string_view suffix = suffixOf(state);
        if (name.size() > suffix.size() && name.ends_with(suffix)) {
            const std::string_view passId = name.substr(0, name.size() - suffix.size());
            return JournalEntry{std::string(passId), state, passNumberOf(passId)};
        }
    }
    return std::nullopt;
}

bool newerFirst(const JournalEntry &a, const JournalEntry &b)
{
    return a.passNumber != b.passNumber ? a.passNumber > b.passNumber : a.passId > b.passId;
}

// Owns a descriptor for the length of a call.
class Descriptor
{
public:
    Descriptor(const PosixCalls &calls, int fd) : m_calls(calls), m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            (void)m_calls.close(m_fd); // read-only or already synced: nothing is lost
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
    std::array<char, 1 << 12> buffer{};
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - off_t(buffer.size()));
        const ssize_t got = calls.pread(fd, buffer.data(), static_cast<std::size_t>(end - start), start);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return SysStatus::failure(errno);
        if (got < end - start) // shorter than it was a moment ago: look again from where it ends now
            return lastLineEnd(calls, fd, start + got);
        for (off_t i = got; i-- > 0;)
            if (buffer[std::size_t(i)] == '\n')
                return start + i + 1;
        end = start;
    }
    return off_t(0);
}

// What is wrong with a folder of the store as `st` shows it; None when it is a folder of the user's that no
// one else may write to.
StoreProblem::Kind folderFault(const struct stat &st)
{
    if (!S_ISDIR(st.st_mode))
        return StoreProblem::Kind::NotAFolder;
    if (st.st_uid != geteuid())
        return StoreProblem::Kind::NotTheUsers;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return StoreProblem::Kind::OpenToOthers;
    return StoreProblem::Kind::None;
}

bool isUsersFile(const struct stat &st)
{
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Opens the folder `name` inside `dirFd` (AT_FDCWD: a path) as a folder of the store, or says why not. A link
// is refused, never followed. -1 with no problem: there is no such folder.
int openChecked(const PosixCalls &calls, int dirFd, const std::string &name, const std::string &path,
                StoreProblem &problem)
{
    const int fd = calls.openat(dirFd, name.c_str(), kFolderFlags, 0);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return -1;
        problem = {error == ELOOP || error == ENOTDIR ? StoreProblem::Kind::NotAFolder : StoreProblem::Kind::Failed,
                   error,
                   path,
                   {}};
        return -1;
    }
    struct stat st
    {
    };
    StoreProblem::Kind fault = StoreProblem::Kind::Failed;
    const int error = calls.fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0)
        fault = folderFault(st);
    if (fault != StoreProblem::Kind::None) {
        (void)calls.close(fd); // only opened to look at
        problem = {fault, error, path, {}};
        return -1;
    }
    return fd;
}

// Makes `path` and every missing folder above it, 0700 as the base directory of user state asks. The folders
// above the store are the user's own, and may be links.
SysStatus makeFolders(const PosixCalls &calls, const std::string &path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (calls.mkdirat(AT_FDCWD, part.c_str(), 0700) != 0 && errno != EEXIST)
            return SysStatus::failure(errno);
        if (slash == std::string::npos)
            return {};
    }
}

// The time for people to read in a pass id: UTC, to the second.
std::string readableTime(std::int64_t nowNs)
{
    const auto seconds = static_cast<std::time_t>(nowNs / 1'000'000'000);
    std::tm utc{};
    std::array<char, 32> text{};
    if (gmtime_r(&seconds, &utc) == nullptr || std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc) == 0)
        return "0";
    return text.data();
}

// Takes the folder's lock: an flock on <key>.lock, which must still be the file of that name once it is held,
// since the last holder removes it as it lets go. Writes `holder` into it for a run that finds it busy.
int takeLock(const PosixCalls &calls, int rootFd, const std::string &rootPath, const std::string &key,
             std::string_view holder, StoreProblem &problem)
{
    const std::string name = key + std::string(kLock);
    const std::string path = rootPath + "/" + name;
    for (int attempt = 0; attempt < 8; ++attempt) {
        Descriptor fd(calls, calls.openat(rootFd, name.c_str(), O_RDWR | O_CREAT | kJournalFlags, 0600));
        struct stat held
        {
        };
        if (fd.get() < 0 || calls.fstat(fd.get(), &held) != 0) {
            problem = {errno == ELOOP ? StoreProblem::Kind::NotAJournal : StoreProblem::Kind::Failed, errno, path, {}};
            return -1;
        }
        if (!isUsersFile(held)) {
            problem = {StoreProblem::Kind::NotAJournal, 0, path, {}};
            return -1;
        }
        if (calls.flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            std::array<char, 64> text{};
            const ssize_t got = error == EWOULDBLOCK ? calls.pread(fd.get(), text.data(), text.size() - 1, 0) : -1;
            problem = {error == EWOULDBLOCK ? StoreProblem::Kind::Busy : StoreProblem::Kind::Failed, error, path,
                       got > 0 ? std::string(text.data(), std::size_t(got)) : std::string()};
            return -1;
        }
        struct stat named
        {
        };
        if (calls.fstatat(rootFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino)
            continue; // its last holder removed it as we took it: take the one there now
        const std::string who = std::string(holder) + " " + std::to_string(getpid());
        std::size_t done = 0;
        if (calls.ftruncate(fd.get(), 0) == 0)
            (void)writeAll(calls, fd.get(), who, done); // only a hint for a run that finds the folder busy
        return fd.release();
    }
    problem = {StoreProblem::Kind::Failed, EAGAIN, path, {}};
    return -1;
}

} // namespace

std::string JournalEntry::fileName() const
{
    return passId + std::string(suffixOf(state));
}

JournalFile::JournalFile(PosixCalls calls, int fd, JournalEntry entry)
    : m_calls(std::move(calls)), m_fd(fd), m_entry(std::move(entry))
{
}

JournalFile::~JournalFile()
{
    (void)m_calls.close(m_fd); // whatever matters was synced; a line still pending was never promised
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
    return m_calls.fdatasync(m_fd) == 0 ? SysStatus() : SysStatus::failure(errno);
}

FolderJournals::FolderJournals(PosixCalls calls, int rootFd, std::string rootPath, std::string key, int lockFd)
    : m_calls(std::move(calls)), m_rootFd(rootFd), m_rootPath(std::move(rootPath)), m_key(std::move(key)),
      m_lockFd(lockFd)
{
}

FolderJournals::~FolderJournals()
{
    if (m_fd >= 0)
        (void)m_calls.close(m_fd);
    // The lock file goes while it is still held, so no one takes a lock on a file about to vanish unseen.
    (void)m_calls.unlinkat(m_rootFd, (m_key + std::string(kLock)).c_str(), 0); // a stale one is harmless
    (void)m_calls.close(m_lockFd);
    (void)m_calls.close(m_rootFd);
}

std::string FolderJournals::pathOf(const JournalEntry &entry) const
{
    return m_rootPath + "/" + m_key + "/" + entry.fileName();
}

// Lists the folder's journals, newest first, each one checked to be a regular file of the user's.
SysStatus FolderJournals::list()
{
    m_entries.clear();
    if (m_fd < 0)
        return {};
    DIR *dir = m_calls.fdopendir(m_calls.openat(m_fd, ".", kFolderFlags, 0));
    if (!dir)
        return SysStatus::failure(errno);
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = m_calls.readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (std::optional<JournalEntry> journal = entryOf(entry->d_name))
            m_entries.push_back(std::move(*journal));
    }
    (void)m_calls.closedir(dir); // read only
    if (error != 0)
        return SysStatus::failure(error);
    std::sort(m_entries.begin(), m_entries.end(), newerFirst);
    return {};
}

SysResult<int> FolderJournals::openFile(const JournalEntry &entry, int flags) const
{
    if (m_fd < 0)
        return SysStatus::failure(ENOENT);
    Descriptor fd(m_calls, m_calls.openat(m_fd, entry.fileName().c_str(), flags | kJournalFlags, 0));
    struct stat st
    {
    };
    if (fd.get() < 0 || m_calls.fstat(fd.get(), &st) != 0)
        return SysStatus::failure(errno);
    if (!isUsersFile(st))
        return SysStatus::failure(EPERM);
    return fd.release();
}

SysResult<JournalReading> FolderJournals::read(const JournalEntry &entry) const
{
    const SysResult<int> fd = openFile(entry, O_RDONLY);
    if (!fd)
        return fd.status();
    const Descriptor owned(m_calls, *fd);
    return parseAll(m_calls, owned.get());
}

// Makes the folder's place in the store, once: a pass that moves nothing never gets here.
SysStatus FolderJournals::makePlace()
{
    if (m_fd >= 0)
        return {};
    if (m_calls.mkdirat(m_rootFd, m_key.c_str(), 0700) != 0 && errno != EEXIST)
        return SysStatus::failure(errno);
    StoreProblem problem;
    m_fd = openChecked(m_calls, m_rootFd, m_key, m_rootPath + "/" + m_key, problem);
    if (m_fd < 0)
        return SysStatus::failure(problem.error != 0 ? problem.error : EPERM);
    return m_calls.fsync(m_rootFd) == 0 ? SysStatus() : SysStatus::failure(errno);
}

SysResult<std::unique_ptr<JournalFile>> FolderJournals::begin(const std::string &folder, const FileState &identity,
                                                              std::int64_t nowNs, int pid)
{
    if (const SysStatus made = makePlace(); !made)
        return made;
    const std::uint64_t number = (m_entries.empty() ? 0 : m_entries.front().passNumber) + 1;
    std::array<char, 96> passId{};
    std::snprintf(passId.data(), passId.size(), "%010llu-%s-%d", static_cast<unsigned long long>(number),
                  readableTime(nowNs).c_str(), pid);
    JournalEntry entry{passId.data(), JournalState::Open, number};
    Descriptor fd(m_calls, m_calls.openat(m_fd, entry.fileName().c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | kJournalFlags, 0600));
    if (fd.get() < 0)
        return SysStatus::failure(errno);
    auto journal = std::make_unique<JournalFile>(m_calls, fd.release(), entry);
    journal->add(headerLines(folder, identity, entry.passId, number));
    m_entries.insert(m_entries.begin(), std::move(entry));
    // The file's name must be on disk before a move relies on what it holds.
    if (m_calls.fsync(m_fd) != 0)
        return SysStatus::failure(errno);
    return journal;
}

SysResult<std::unique_ptr<JournalFile>> FolderJournals::reopen(const JournalEntry &entry)
{
    const SysResult<int> opened = openFile(entry, O_RDWR | O_APPEND);
    if (!opened)
        return opened.status();
    Descriptor fd(m_calls, *opened);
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

SysStatus FolderJournals::rename(JournalFile &journal, JournalState state)
{
    if (const SysStatus synced = journal.sync(); !synced)
        return synced;
    JournalEntry renamed = journal.entry();
    renamed.state = state;
    if (renamed.state != journal.entry().state &&
        m_calls.renameat2(m_fd, journal.entry().fileName().c_str(), m_fd, renamed.fileName().c_str(), 0) != 0)
        return SysStatus::failure(errno);
    for (JournalEntry &entry : m_entries)
        if (entry.passId == renamed.passId)
            entry.state = state;
    journal.m_entry = std::move(renamed);
    // The new name must survive a crash as the contents do.
    return m_calls.fsync(m_fd) == 0 ? SysStatus() : SysStatus::failure(errno);
}

SysStatus FolderJournals::remove(const JournalEntry &entry)
{
    if (m_calls.unlinkat(m_fd, entry.fileName().c_str(), 0) != 0)
        return SysStatus::failure(errno);
    std::erase_if(m_entries, [&](const JournalEntry &e) { return e.passId == entry.passId; });
    return {};
}

SysStatus FolderJournals::prune()
{
    SysStatus result;
    std::size_t kept = 0;
    std::vector<JournalEntry> remaining;
    for (JournalEntry &entry : m_entries) {
        // An unfinished journal is never dropped, and neither is the newest.
        if (entry.state == JournalState::Open || ++kept <= JournalStore::kKept) {
            remaining.push_back(std::move(entry));
            continue;
        }
        if (m_calls.unlinkat(m_fd, entry.fileName().c_str(), 0) != 0 && result)
            result = SysStatus::failure(errno);
    }
    m_entries = std::move(remaining);
    return result;
}

JournalStore::JournalStore(std::string root, PosixCalls calls) : m_root(std::move(root)), m_calls(std::move(calls)) {}

std::string JournalStore::defaultRoot()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    const std::string base = state && *state == '/' ? std::string(state) : homeFolder() + "/.local/state";
    return base + "/kelvaro";
}

int JournalStore::openRoot(StoreProblem &problem) const
{
    if (const SysStatus made = makeFolders(m_calls, m_root); !made) {
        problem = {StoreProblem::Kind::Failed, made.error(), m_root, {}};
        return -1;
    }
    const int fd = openChecked(m_calls, AT_FDCWD, m_root, m_root, problem);
    if (fd < 0 && !problem.refused())
        problem = {StoreProblem::Kind::Failed, ENOENT, m_root, {}};
    return fd;
}

std::unique_ptr<FolderJournals> JournalStore::open(const FileState &identity, std::string_view holder,
                                                   StoreProblem &problem)
{
    problem = {};
    Descriptor root(m_calls, openRoot(problem));
    if (root.get() < 0)
        return nullptr;
    const std::string key = std::to_string(identity.device) + "-" + std::to_string(identity.inode);
    const int lock = takeLock(m_calls, root.get(), m_root, key, holder, problem);
    if (lock < 0)
        return nullptr;
    auto journals = std::make_unique<FolderJournals>(m_calls, root.release(), m_root, key, lock);
    journals->m_fd = openChecked(m_calls, journals->m_rootFd, key, m_root + "/" + key, problem);
    if (problem.refused())
        return nullptr;
    if (const SysStatus listed = journals->list(); !listed) {
        problem = {StoreProblem::Kind::Failed, listed.error(), m_root + "/" + key, {}};
        return nullptr;
    }
    for (const JournalEntry &entry : journals->entries()) {
        struct stat st
        {
        };
        if (m_calls.fstatat(journals->m_fd, entry.fileName().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !isUsersFile(st)) {
            problem = {StoreProblem::Kind::NotAJournal, 0, journals->pathOf(entry), {}};
            return nullptr;
        }
    }
    return journals;
}

} // namespace kelvaro::engine
