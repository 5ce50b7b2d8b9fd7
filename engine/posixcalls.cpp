// SPDX-License-Identifier: MIT
#include "engine/posixcalls.h"

#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvaro::engine {

// Each member forwards its arguments unchanged to the libc function of the same name, so a failure
// still returns -1 or nullptr with errno set.
PosixCalls PosixCalls::system()
{
    // The lambdas fill the members in declaration order. A lambda out of place still compiles
    // wherever the signature matches, as close, fsync and fdatasync all take int(int).
    return {
        [](int dirFd, const char *path, int flags, mode_t mode) { return ::openat(dirFd, path, flags, mode); },
        [](int fd, struct stat *st) { return ::fstat(fd, st); },
        [](int dirFd, const char *path, struct stat *st, int flags) { return ::fstatat(dirFd, path, st, flags); },
        [](int fd) { return ::fdopendir(fd); },
        [](DIR *dir) { return ::readdir(dir); },
        [](DIR *dir) { return ::closedir(dir); },
        [](int fd, void *buffer, std::size_t n, off_t offset) { return ::pread(fd, buffer, n, offset); },
        [](int fd) { return ::close(fd); },
        [](int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
            // move() passes RENAME_NOREPLACE and falls back to moveByLink on EINVAL, ENOSYS or
            // ENOTSUP.
            return ::renameat2(fromDir, from, toDir, to, flags);
        },
        [](int fromDir, const char *from, int toDir, const char *to, int flags) {
            // linkat fails with EEXIST on a taken name, which is how moveByLink avoids
            // overwriting.
            return ::linkat(fromDir, from, toDir, to, flags);
        },
        [](int dirFd, const char *path, int flags) { return ::unlinkat(dirFd, path, flags); },
        [](clockid_t clock, timespec *now) { return ::clock_gettime(clock, now); },
        [](int fd, const void *buffer, std::size_t n) { return ::write(fd, buffer, n); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::fdatasync(fd); },
        [](int dirFd, const char *path, int flags, unsigned mask, struct statx *out) {
            // folderIdentity calls this with an empty path and AT_EMPTY_PATH to read the open
            // folder's own birth time.
            return ::statx(dirFd, path, flags, mask, out);
        },
        [](int dirFd, const char *path, mode_t mode) { return ::mkdirat(dirFd, path, mode); },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [](int fd, off_t length) { return ::ftruncate(fd, length); },
        // No wrapper in this C library yet.
        [](int dirFd, const char *path, open_how *how, std::size_t size) {
            // syscall returns long, and the value is cast to int. On a kernel without the call it
            // returns -1 with ENOSYS, and openBelow then opens one step at a time.
            return static_cast<int>(::syscall(SYS_openat2, dirFd, path, how, size));
        },
    };
}

} // namespace kelvaro::engine
