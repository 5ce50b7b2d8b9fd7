// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FILESYSTEM_H
#define KELVARO_ENGINE_FILESYSTEM_H

#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::engine {

struct FolderEntry
{
    std::string name; // file name with extension
    std::string path; // full path
};

enum class ListStatus {
    Complete,
    Unreadable, // the folder could not be opened; nothing was listed
    Incomplete, // the listing failed part-way; what was listed before stays
};

// Who a file is and how it stood: a title read from it holds as long as all of this is unchanged.
struct FileState
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::int64_t changedNs = 0;  // change time, likewise

    bool sameFile(const FileState &other) const { return device == other.device && inode == other.inode; }
    friend bool operator==(const FileState &, const FileState &) = default;
};

enum class MoveStatus {
    Moved,
    TargetExists,      // something already has the target's name; nothing was touched
    Refused,           // the file system refused; `error` says why (ENOENT: the source is gone)
    LeftUnderTwoNames, // the fallback linked the target but could neither unlink the source nor undo the link
};

struct MoveResult
{
    MoveStatus status = MoveStatus::Refused;
    int error = 0; // errno of the failing call, for Refused and LeftUnderTwoNames
};

// Everything the engine asks of the file system goes through here, so tests can inject failures
// that permissions cannot produce when running as root.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Appends each regular file (or link to one) directly in `folder`, in the listing's order; never
    // folders. What was appended before a failure stays.
    virtual ListStatus listFolder(const std::string &folder, std::vector<FolderEntry> &out) = 0;

    // Size in bytes of the regular file at `path` (links followed); nullopt when there is no such file.
    virtual std::optional<std::int64_t> fileSize(const std::string &path) = 0;
    // The state of the regular file at `path` (links followed); nullopt when there is no such file.
    // Safe to call from several threads at once, also while the read slot is in use.
    virtual std::optional<FileState> fileState(const std::string &path) = 0;

    // The read slot holds one open file at a time. Returns false when the open is refused: no regular
    // file there, access denied, or the slot already taken; `openError` then tells which (ENOENT: no
    // file). Never creates a file.
    virtual bool open(const std::string &path) = 0;
    virtual int openError() const = 0;
    // Size of the open file as it was opened; nullopt on failure or when nothing is open.
    virtual std::optional<std::int64_t> openSize() = 0;
    // State of the open file as it was opened; nullopt when nothing is open.
    virtual std::optional<FileState> openState() = 0;
    // Reads up to n bytes from 0-based `offset` of the open file; fewer only at its end. Returns the
    // count read, or nullopt on failure (negative offset, nothing open, read error).
    virtual std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) = 0;
    // Frees the slot. Returns false when nothing was open or closing failed; the slot is free anyway.
    virtual bool close() = 0;

    // Moves `from` to `to` atomically and never replaces an existing `to`.
    virtual MoveResult move(const std::string &from, const std::string &to) = 0;

    // Now, on the clock the file system stamps its times with (nanoseconds since the epoch).
    virtual std::int64_t nowNs() = 0;
};

// Frees the read slot on every way out of a reader.
class ReadSlot
{
public:
    explicit ReadSlot(FileSystem &fs) : m_fs(fs) {}
    ~ReadSlot()
    {
        if (m_open)
            m_fs.close();
    }
    ReadSlot(const ReadSlot &) = delete;
    ReadSlot &operator=(const ReadSlot &) = delete;

    bool open(const std::string &path) { return m_open = m_fs.open(path); }
    bool close()
    {
        m_open = false;
        return m_fs.close();
    }

private:
    FileSystem &m_fs;
    bool m_open = false;
};

// The system calls PosixFileSystem makes where a file can be lost or a listing cut short, so tests can
// make them fail or race on any file system.
struct PosixCalls
{
    std::function<int(const char *from, const char *to, unsigned flags)> renameNoReplace;
    std::function<int(const char *from, const char *to)> link;
    std::function<int(const char *path)> unlink;
    std::function<dirent *(DIR *dir)> readdir;

    static PosixCalls system();
};

// The real file system through POSIX calls.
class PosixFileSystem final : public FileSystem
{
public:
    PosixFileSystem() : PosixFileSystem(PosixCalls::system()) {}
    explicit PosixFileSystem(PosixCalls calls);
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem &) = delete;
    PosixFileSystem &operator=(const PosixFileSystem &) = delete;

    ListStatus listFolder(const std::string &folder, std::vector<FolderEntry> &out) override;
    std::optional<std::int64_t> fileSize(const std::string &path) override;
    std::optional<FileState> fileState(const std::string &path) override;
    bool open(const std::string &path) override;
    int openError() const override { return m_openError; }
    std::optional<std::int64_t> openSize() override;
    std::optional<FileState> openState() override;
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override;
    bool close() override;
    MoveResult move(const std::string &from, const std::string &to) override;
    std::int64_t nowNs() override;

private:
    MoveResult moveByLink(const std::string &from, const std::string &to);

    PosixCalls m_calls;
    int m_fd = -1;
    int m_openError = 0;
    FileState m_state; // taken when the file was opened: one stat a file is enough
};

} // namespace kelvaro::engine

#endif
