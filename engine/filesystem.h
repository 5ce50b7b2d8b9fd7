// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FILESYSTEM_H
#define KELVARO_ENGINE_FILESYSTEM_H

#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro::engine {

class FileSystem;

// How many files are read at once where reading one waits on a device: a disk, a USB drive or a network share
// answers many requests in flight faster than one at a time, however few the processors. The real file system
// has as many read slots.
inline constexpr unsigned kReadsInFlight = 64;

// Who a file is and how it stood: a title read from it holds as long as all of this is unchanged.
struct FileState
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::int64_t changedNs = 0;  // change time, likewise
    std::int64_t bornNs = -1;    // a folder's creation time where the file system keeps one; -1 otherwise

    bool sameFile(const FileState &other) const { return device == other.device && inode == other.inode; }
    friend bool operator==(const FileState &, const FileState &) = default;
};

// What one folder holds, names in the listing's order, exact bytes.
struct Listing
{
    std::vector<std::string> files;       // regular files and links to them
    std::vector<std::string> folders;     // folders, without "." and ".."
    std::vector<std::string> folderLinks; // links to folders
    // Some entry is a link, dangling ones included: what a link leads to can change while the folder does not.
    bool links = false;
};

// A folder opened once for a whole pass: its files are reached by name through it, so a folder moved, or
// swapped for a link, while the pass runs can never send a read or a move anywhere else. The file system
// that opened it closes it when the handle goes.
class Folder
{
public:
    Folder() = default;
    Folder(FileSystem &owner, int id, std::string path) : m_owner(&owner), m_id(id), m_path(std::move(path)) {}
    ~Folder();
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // The file system's own handle (a descriptor for the real one).
    int id() const { return m_id; }
    // The path it was opened by, for messages and for the title cache.
    const std::string &path() const { return m_path; }

private:
    void release();

    FileSystem *m_owner = nullptr;
    int m_id = -1;
    std::string m_path;
};

enum class MoveStatus {
    Moved,
    TargetExists,      // something already has the target's name; nothing was touched
    Refused,           // the file system refused; `error` says why (ENOENT: the source is gone)
    LeftUnderTwoNames, // the fallback was cut short: the file has its new name and still `leftOver` too
};

struct MoveResult
{
    MoveStatus status = MoveStatus::Refused;
    int error = 0;          // errno of the failing call, for Refused and LeftUnderTwoNames
    std::string leftOver{}; // LeftUnderTwoNames: the file's other name; Moved: a private name under which
                            // another program's file had to be left (empty when none)
};

// Everything the engine, the folder chooser and kelvaro-cli ask of the file system goes through here, so
// tests can inject failures that permissions cannot produce when running as root. Every failure comes back
// as a value carrying the errno.
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Opens the folder at `path`, links followed. Fails with ENOENT, ENOTDIR, EACCES, ...
    virtual SysResult<Folder> openFolder(const std::string &path) = 0;
    // Opens folder `name` directly inside `parent` without following a link (ENOTDIR or ELOOP for one).
    virtual SysResult<Folder> openSubfolder(const Folder &parent, const std::string &name) = 0;
    // Opens the folder reached from `parent` through the folders `names`, a plain name at a time and never through a
    // link: ELOOP or ENOTDIR for one on the way, else the errno of the first step that fails; EINVAL for no names.
    virtual SysResult<Folder> openBelow(const Folder &parent, const std::vector<std::string> &names);
    // Who the open folder is: device and inode tell a folder reached by two paths; `bornNs` stays -1. Fails
    // with the errno of the look.
    virtual SysResult<FileState> folderState(const Folder &folder) = 0;
    // The same with the folder's creation time, where the file system keeps one: it tells the folder from a later
    // one given the same inode, which a journal kept for days must, while a look within one run needs only
    // folderState and spares a call per folder. A file system that keeps no creation times has folderState's.
    virtual SysResult<FileState> folderIdentity(const Folder &folder) { return folderState(folder); }
    // Appends the entries of `folder`; on a failure part-way what came before stays, and the errno says why.
    virtual SysStatus list(const Folder &folder, Listing &out) = 0;

    // The state of the regular file `name` in `folder`, links followed: ENOENT when there is none, EISDIR
    // or EINVAL when it is no regular file. Safe from several threads at once, also while slots are used.
    virtual SysResult<FileState> fileState(const Folder &folder, const std::string &name) = 0;

    // How many read slots it has, numbered from 0: each holds one open file at a time, so no more files than
    // this are ever open for reading at once. Different slots may be used from different threads at once.
    virtual unsigned readSlots() const = 0;
    // Opens the regular file `name` of `folder` into read slot `slot` and gives its state as opened: never
    // creates a file and never waits on a FIFO; EBUSY while the slot is taken, EBADF for no such slot. Use it
    // through ReadSlot, which frees the slot on every way out.
    virtual SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) = 0;
    // Reads up to n bytes from 0-based `offset` of the file open in `slot`; fewer only at its end. EBADF when
    // nothing is open there, EINVAL for a negative offset.
    virtual SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) = 0;
    // Frees the slot; it is free afterwards even when closing reports an error. EBADF when nothing was open.
    virtual SysStatus close(unsigned slot) = 0;

    // Moves `from` to `to` within `folder` and never replaces an existing `to`. Where the file system cannot
    // rename without replacing, the source is first parked under `privateName`, a fresh name in the folder
    // that no other program uses, so that nothing but the file just linked is ever unlinked.
    virtual MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                            const std::string &privateName) = 0;

    // Drops `name`, one of two names of the file `identity` in `folder`: the name is parked under
    // `privateName` first (unless it is that private name already) and unlinked only once it proves to be
    // that file; anything else found there is put back. ESTALE when it is not that file.
    virtual SysStatus dropSecondName(const Folder &folder, const std::string &name, const FileState &identity,
                                     const std::string &privateName) = 0;

    // Makes the folder's entries durable: the renames done in it survive a crash.
    virtual SysStatus syncFolder(const Folder &folder) = 0;

    // Now, on the clock the file system stamps its times with (nanoseconds since the epoch). Safe from several
    // threads at once.
    virtual std::int64_t nowNs() = 0;

protected:
    friend class Folder;
    // Called once for each folder handle this file system gave out.
    virtual void closeFolder(int id) = 0;
};

// A file system that hands every call to another one: the base of wrappers that count or inject.
class ForwardingFileSystem : public FileSystem
{
public:
    explicit ForwardingFileSystem(std::unique_ptr<FileSystem> inner) : m_inner(std::move(inner)) {}

    SysResult<Folder> openFolder(const std::string &path) override { return m_inner->openFolder(path); }
    SysResult<Folder> openSubfolder(const Folder &parent, const std::string &name) override
    {
        return m_inner->openSubfolder(parent, name);
    }
    // openBelow stays the base's, a step at a time through openSubfolder: a wrapper that refuses a folder there
    // refuses every way through it.
    SysResult<FileState> folderState(const Folder &folder) override { return m_inner->folderState(folder); }
    SysResult<FileState> folderIdentity(const Folder &folder) override { return m_inner->folderIdentity(folder); }
    SysStatus list(const Folder &folder, Listing &out) override { return m_inner->list(folder, out); }
    SysResult<FileState> fileState(const Folder &folder, const std::string &name) override
    {
        return m_inner->fileState(folder, name);
    }
    unsigned readSlots() const override { return m_inner->readSlots(); }
    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override
    {
        return m_inner->open(slot, folder, name);
    }
    SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override
    {
        return m_inner->readAt(slot, offset, buffer, n);
    }
    SysStatus close(unsigned slot) override { return m_inner->close(slot); }
    MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                    const std::string &privateName) override
    {
        return m_inner->move(folder, from, to, privateName);
    }
    SysStatus dropSecondName(const Folder &folder, const std::string &name, const FileState &identity,
                             const std::string &privateName) override
    {
        return m_inner->dropSecondName(folder, name, identity, privateName);
    }
    SysStatus syncFolder(const Folder &folder) override { return m_inner->syncFolder(folder); }
    std::int64_t nowNs() override { return m_inner->nowNs(); }

protected:
    FileSystem &inner() { return *m_inner; }
    const FileSystem &inner() const { return *m_inner; }
    // Folders are closed by the file system that opened them, never through the wrapper.
    void closeFolder(int) override {}

private:
    std::unique_ptr<FileSystem> m_inner;
};

// One read slot of a file system, as a reader of tags is handed it: frees the slot on every way out.
class ReadSlot
{
public:
    explicit ReadSlot(FileSystem &fs, unsigned slot = 0) : m_fs(fs), m_slot(slot) {}
    ~ReadSlot()
    {
        if (m_open)
            (void)m_fs.close(m_slot); // a way out that already failed: its own error is the one told
    }
    ReadSlot(const ReadSlot &) = delete;
    ReadSlot &operator=(const ReadSlot &) = delete;

    SysResult<FileState> open(const Folder &folder, const std::string &name)
    {
        SysResult<FileState> opened = m_fs.open(m_slot, folder, name);
        m_open = bool(opened);
        return opened;
    }
    SysResult<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n)
    {
        return m_fs.readAt(m_slot, offset, buffer, n);
    }
    SysStatus close()
    {
        m_open = false;
        return m_fs.close(m_slot);
    }

private:
    FileSystem &m_fs;
    unsigned m_slot = 0;
    bool m_open = false;
};

} // namespace kelvaro::engine

#endif
