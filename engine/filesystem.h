// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FILESYSTEM_H
#define KELVARO_ENGINE_FILESYSTEM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::engine {

struct FolderEntry
{
    std::string name; // file name with extension
    std::string path; // full path
};

enum class MoveResult {
    Moved,
    TargetExists, // something already has the target's name; nothing was touched
    Refused,      // the file system refused (missing source or folder, bad name, access denied, ...)
};

// Everything the engine asks of the file system goes through here, so tests can inject failures
// that permissions cannot produce when running as root.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Appends each regular file (or link to one) directly in `folder`, in the listing's order; never
    // folders. Returns false when the folder cannot be opened or the listing fails part-way; what was
    // appended before the failure stays.
    virtual bool listFolder(const std::string &folder, std::vector<FolderEntry> &out) = 0;

    // Size in bytes of the regular file at `path` (links followed); nullopt when there is no such file.
    virtual std::optional<std::int64_t> fileSize(const std::string &path) = 0;

    // The read slot holds one open file at a time. Returns false when the open is refused: no regular
    // file there, access denied, or the slot already taken. Never creates a file.
    virtual bool open(const std::string &path) = 0;
    // Size of the open file as it was opened; nullopt on failure or when nothing is open.
    virtual std::optional<std::int64_t> openSize() = 0;
    // Reads up to n bytes from 0-based `offset` of the open file; fewer only at its end. Returns the
    // count read, or nullopt on failure (negative offset, nothing open, read error).
    virtual std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) = 0;
    // Frees the slot. Returns false when nothing was open or closing failed; the slot is free anyway.
    virtual bool close() = 0;

    // Moves `from` to `to` atomically and never replaces an existing `to`.
    virtual MoveResult move(const std::string &from, const std::string &to) = 0;
};

// The real file system through POSIX calls.
class PosixFileSystem final : public FileSystem
{
public:
    PosixFileSystem() = default;
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem &) = delete;
    PosixFileSystem &operator=(const PosixFileSystem &) = delete;

    bool listFolder(const std::string &folder, std::vector<FolderEntry> &out) override;
    std::optional<std::int64_t> fileSize(const std::string &path) override;
    bool open(const std::string &path) override;
    std::optional<std::int64_t> openSize() override;
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override;
    bool close() override;
    MoveResult move(const std::string &from, const std::string &to) override;

private:
    int m_fd = -1;
    std::int64_t m_size = 0; // taken when the file was opened: one stat a file is enough
};

} // namespace kelvaro::engine

#endif
