// SPDX-License-Identifier: MIT
// A network share's latency over a local folder, for the benchmarks: a FUSE passthrough that answers each
// lookup or getattr, open, read and release (and a folder's open, listing and release, a rename, a link and an
// unlink, each a round trip on a share too) only after a fixed delay. Many requests are answered at once, as a
// share does: the delay is latency, not a limit on throughput. The kernel is told to cache nothing (no entry or
// attribute timeouts, direct I/O), so every call a program makes pays its round trip.
//
//   latencyfs SOURCE MOUNTPOINT [--delay-us N] [--threads N] [--delay-after-sigusr2]
//
// Runs in the foreground until unmounted (fusermount3 -u MOUNTPOINT) or stopped by SIGINT or SIGTERM, then
// prints how many requests of each kind it answered.
#define FUSE_USE_VERSION 312
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

enum Kind { Lookup, Open, Read, Release, Change, Kinds };
constexpr const char *kKindNames[Kinds] = {"lookup/getattr", "open", "read", "release", "rename/link/unlink"};

struct Layer
{
    int source = -1;
    long delayUs = 1000;
    std::atomic<bool> delaying = true;
    std::atomic<unsigned long> answered[Kinds]{};
    std::atomic<unsigned> waiting = 0;
    std::atomic<unsigned> mostWaiting = 0; // shows whether requests really overlapped
};

Layer layer;

// One round trip. Sleeping holds only this request's thread; the others answer meanwhile.
void roundTrip(Kind kind)
{
    layer.answered[kind].fetch_add(1, std::memory_order_relaxed);
    if (layer.delayUs <= 0 || !layer.delaying)
        return;
    const unsigned now = ++layer.waiting;
    for (unsigned most = layer.mostWaiting; now > most && !layer.mostWaiting.compare_exchange_weak(most, now);) {
    }
    timespec left{layer.delayUs / 1000000, (layer.delayUs % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
    }
    --layer.waiting;
}

// Paths come absolute from the mount's root; the source is reached through its descriptor.
const char *relative(const char *path)
{
    return path[1] != '\0' ? path + 1 : ".";
}

int failure()
{
    return -errno;
}

void *init(fuse_conn_info *, fuse_config *config)
{
    // Every lookup and stat asks again, and reads bypass the page cache: a share whose files may change
    // under it is asked each time, and the benchmark must not see a cached answer.
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->use_ino = 1; // the source's inode numbers, so that a file renamed back is recognised
    config->hard_remove = 1;
    return nullptr;
}

int lookup(const char *path, struct stat *st, fuse_file_info *file)
{
    roundTrip(Lookup);
    const int done =
        file ? fstat(static_cast<int>(file->fh), st) : fstatat(layer.source, relative(path), st, AT_SYMLINK_NOFOLLOW);
    return done == 0 ? 0 : failure();
}

int readLink(const char *path, char *buffer, size_t size)
{
    roundTrip(Read);
    const ssize_t n = readlinkat(layer.source, relative(path), buffer, size - 1);
    if (n < 0)
        return failure();
    buffer[n] = '\0';
    return 0;
}

int openFile(const char *path, fuse_file_info *file)
{
    roundTrip(Open);
    const int fd = openat(layer.source, relative(path), file->flags & ~O_CREAT);
    if (fd < 0)
        return failure();
    file->fh = static_cast<uint64_t>(fd);
    file->direct_io = 1;
    file->keep_cache = 0;
    return 0;
}

int readFile(const char *, char *buffer, size_t size, off_t offset, fuse_file_info *file)
{
    roundTrip(Read);
    const ssize_t n = pread(static_cast<int>(file->fh), buffer, size, offset);
    return n < 0 ? failure() : static_cast<int>(n);
}

// The kernel sends a release once the last descriptor is closed and does not wait for its answer.
int releaseFile(const char *, fuse_file_info *file)
{
    roundTrip(Release);
    ::close(static_cast<int>(file->fh));
    return 0;
}

int openFolder(const char *path, fuse_file_info *file)
{
    roundTrip(Open);
    const int fd = openat(layer.source, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return -error;
    }
    file->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

// The whole listing in one answer (offsets of 0): the library hands it to the kernel in as many pieces as
// the kernel asks for.
int listFolder(const char *, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *file, fuse_readdir_flags)
{
    roundTrip(Read);
    DIR *dir = reinterpret_cast<DIR *>(file->fh);
    rewinddir(dir);
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st
        {
        };
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    return errno == 0 ? 0 : failure();
}

int releaseFolder(const char *, fuse_file_info *file)
{
    roundTrip(Release);
    closedir(reinterpret_cast<DIR *>(file->fh));
    return 0;
}

int renameEntry(const char *from, const char *to, unsigned int flags)
{
    roundTrip(Change);
    return renameat2(layer.source, relative(from), layer.source, relative(to), flags) == 0 ? 0 : failure();
}

int linkEntry(const char *from, const char *to)
{
    roundTrip(Change);
    return linkat(layer.source, relative(from), layer.source, relative(to), 0) == 0 ? 0 : failure();
}

int unlinkEntry(const char *path)
{
    roundTrip(Change);
    return unlinkat(layer.source, relative(path), 0) == 0 ? 0 : failure();
}

int syncFile(const char *, int, fuse_file_info *file)
{
    return ::fsync(static_cast<int>(file->fh)) == 0 ? 0 : failure();
}

int syncFolder(const char *, int, fuse_file_info *file)
{
    return ::fsync(dirfd(reinterpret_cast<DIR *>(file->fh))) == 0 ? 0 : failure();
}

int fileSystemStats(const char *, struct statvfs *st)
{
    return fstatvfs(layer.source, st) == 0 ? 0 : failure();
}

fuse_operations operations()
{
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = lookup;
    ops.readlink = readLink;
    ops.open = openFile;
    ops.read = readFile;
    ops.release = releaseFile;
    ops.opendir = openFolder;
    ops.readdir = listFolder;
    ops.releasedir = releaseFolder;
    ops.rename = renameEntry;
    ops.link = linkEntry;
    ops.unlink = unlinkEntry;
    ops.fsync = syncFile;
    ops.fsyncdir = syncFolder;
    ops.statfs = fileSystemStats;
    return ops;
}

void startDelaying(int)
{
    layer.delaying = true;
}

int usage()
{
    std::fprintf(stderr, "usage: latencyfs SOURCE MOUNTPOINT [--delay-us N] [--threads N] [--delay-after-sigusr2]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    // Enough threads that every request the benchmarks keep in flight sleeps on one of its own.
    unsigned threads = 256;
    for (int i = 3; i < argc; ++i) {
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--delay-us") == 0) {
            layer.delayUs = std::atol(argv[++i]);
        } else if (valued && std::strcmp(argv[i], "--threads") == 0) {
            threads = static_cast<unsigned>(std::max(1L, std::atol(argv[++i])));
        } else if (std::strcmp(argv[i], "--delay-after-sigusr2") == 0) {
            // The kernel looks a name up for the first time one at a time per folder (this FUSE connection
            // has no parallel lookups), which no share does: a client looks every name up once, undelayed,
            // and then starts the delays. Later lookups of a name are parallel.
            layer.delaying = false;
            struct sigaction action
            {
            };
            action.sa_handler = startDelaying;
            sigaction(SIGUSR2, &action, nullptr);
        } else {
            return usage();
        }
    }
    layer.source = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (layer.source < 0) {
        std::fprintf(stderr, "latencyfs: cannot open %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    // The default slack of 50 µs would add a twentieth to every millisecond.
    prctl(PR_SET_TIMERSLACK, 1UL);

    char program[] = "latencyfs";
    char option[] = "-o";
    // No default_permissions: the kernel would ask for the folder's and the file's attributes again before each
    // lookup and open. As on a share, the other side decides (latencyfs runs as the user who mounts it).
    char mountOptions[] = "fsname=latencyfs,subtype=latencyfs";
    char *fuseArgv[] = {program, option, mountOptions, nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
    const fuse_operations ops = operations();
    fuse *fs = fuse_new(&args, &ops, sizeof(ops), nullptr);
    if (!fs)
        return 1;
    int status = 1;
    if (fuse_mount(fs, argv[2]) == 0) {
        if (fuse_set_signal_handlers(fuse_get_session(fs)) == 0) {
            fuse_loop_config *config = fuse_loop_cfg_create();
            fuse_loop_cfg_set_max_threads(config, threads);
            // Threads that go idle stay: making one anew for each burst would cost more than the delay.
            fuse_loop_cfg_set_idle_threads(config, threads);
            status = fuse_loop_mt(fs, config) == 0 ? 0 : 1;
            fuse_loop_cfg_destroy(config);
            fuse_remove_signal_handlers(fuse_get_session(fs));
        }
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    for (int kind = 0; kind < Kinds; ++kind)
        std::fprintf(stderr, "latencyfs: %lu %s\n", layer.answered[kind].load(), kKindNames[kind]);
    std::fprintf(stderr, "latencyfs: at most %u requests waiting at once\n", layer.mostWaiting.load());
    return status;
}
