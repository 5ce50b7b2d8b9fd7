// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_POSIXFS_H
#define KELVARO_ENGINE_POSIXFS_H

#include "engine/filesystem.h"
#include "engine/posixcalls.h"

#include <array>

namespace kelvaro::engine {

// The real file system, reached relative to open folder descriptors.
class PosixFileSystem final : public FileSystem
{
public:
    // Uses the real system calls; tests pass their own PosixCalls to the other constructor.
    PosixFileSystem() : PosixFileSystem(PosixCalls::system()) {}
    explicit PosixFileSystem(PosixCalls calls);
    // Closes every read slot still open.
    ~PosixFileSystem() override;
    // A copy would close the same descriptors a second time.
    PosixFileSystem(const PosixFileSystem &) = delete;
    PosixFileSystem &operator=(const PosixFileSystem &) = delete;

    SysResult<Folder> openFolder(const std::string &path) override;
    SysResult<Folder> openSubfolder(const Folder &parent, const std::string &name) override;
    // Makes a single openat2 call with RESOLVE_NO_SYMLINKS. On ENOSYS, EPERM, ENAMETOOLONG or
    // ELOOP it falls back to FileSystem::openBelow.
    SysResult<Folder> openBelow(const Folder &parent, const std::vector<std::string> &names) override;
    SysResult<FileState> folderState(const Folder &folder) override;
    SysResult<FileState> folderIdentity(const Folder &folder) override;
    // Appends to `out` without clearing it, and reads through a descriptor of its own.
    SysStatus list(const Folder &folder, Listing &out) override;
    SysResult<FileState> fileState(const Folder &folder, const std::string &name) override;
    unsigned readSlots() const override { return kReadsInFlight; }
    // Returns EBADF for a slot out of range and EBUSY for one in use. A file that is not regular
    // is closed and refused.
    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override;
    // Retries on EINTR and returns fewer than n bytes only at end of file.
    SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override;
    SysStatus close(unsigned slot) override;
    // A taken target gives TargetExists.
    MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                    const std::string &privateName) override;
    SysStatus dropSecondName(const Folder &folder, const std::string &name, const FileState &identity,
                             const std::string &privateName) override;
    SysStatus syncFolder(const Folder &folder) override;
    std::int64_t nowNs() override;

protected:
    void closeFolder(int id) override;

private:
    SysResult<Folder> openFolderAt(int dirFd, const std::string &name, int flags, std::string path);

    PosixCalls m_calls;
    std::array<int, kReadsInFlight> m_fds; // the read slots' descriptors, -1 when free
};

// Nanoseconds since the epoch.
std::int64_t nanoseconds(const timespec &t);
// Leaves bornNs for folderIdentity to fill in.
FileState stateOf(const struct stat &st);

} // namespace kelvaro::engine

#endif
