// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_POSIXCALLS_H
#define KELVARO_ENGINE_POSIXCALLS_H

#include <cstddef>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

struct open_how;

namespace kelvaro::engine {

// Every system call PosixFileSystem makes, so tests can make any of them fail or race on any file
// system, as root and without special mounts. Each behaves as its POSIX namesake: -1 (or nullptr) and
// errno on failure.
struct PosixCalls
{
    std::function<int(int dirFd, const char *path, int flags, mode_t mode)> openat;
    std::function<int(int fd, struct stat *st)> fstat;
    std::function<int(int dirFd, const char *path, struct stat *st, int flags)> fstatat;
    std::function<DIR *(int fd)> fdopendir;
    std::function<dirent *(DIR *dir)> readdir;
    std::function<int(DIR *dir)> closedir;
    std::function<ssize_t(int fd, void *buffer, std::size_t n, off_t offset)> pread;
    std::function<int(int fd)> close;
    std::function<int(int fromDir, const char *from, int toDir, const char *to, unsigned flags)> renameat2;
    std::function<int(int fromDir, const char *from, int toDir, const char *to, int flags)> linkat;
    std::function<int(int dirFd, const char *path, int flags)> unlinkat;
    std::function<int(clockid_t clock, timespec *now)> clock_gettime;
    std::function<ssize_t(int fd, const void *buffer, std::size_t n)> write;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> fdatasync;
    std::function<int(int dirFd, const char *path, int flags, unsigned mask, struct statx *out)> statx;
    std::function<int(int dirFd, const char *path, mode_t mode)> mkdirat;
    std::function<int(int fd, int operation)> flock;
    std::function<int(int fd, off_t length)> ftruncate;
    std::function<int(int dirFd, const char *path, open_how *how, std::size_t size)> openat2;

    static PosixCalls system();
};

} // namespace kelvaro::engine

#endif
