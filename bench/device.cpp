// SPDX-License-Identifier: MIT
#include "bench/device.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawnp in start, so each child gets this process's whole environment.
extern char **environ;

namespace kelvaro::bench {

namespace {

using namespace std::chrono_literals;

bool onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The bound is <= so that a trailing empty entry is still tried; find returns npos past the
    // last colon, which min turns into the string's end.
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts `args` (looked up on PATH) with standard input from /dev/null and both outputs to `log`.
pid_t start(std::vector<std::string> args, const std::string &log = "/dev/null")
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Standard output goes to `log`, created or emptied; the dup2 after it points standard error
    // at the same open file, so both streams land in one log in order.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0]; any failure to start is reported as pid -1.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// Waits up to `limit` for `pid` to end; true when it did.
bool ended(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // WNOHANG polls without blocking; an error other than EINTR (such as ECHILD once the child
        // is reaped or was never ours) also counts as ended, so callers never wait on a process
        // they cannot reap.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
}

// Waits at most ten seconds and kills nothing: a command still running then is left to run on.
void run(std::vector<std::string> args)
{
    const pid_t pid = start(std::move(args));
    if (pid > 0)
        ended(pid, 10s);
}

// True when something is mounted at `path`, or a layer whose daemon died still is (ENOTCONN).
bool mounted(const std::string &path)
{
    struct stat here
    {
    };
    struct stat parent
    {
    };
    // A FUSE mount whose daemon died fails stat with ENOTCONN; any other failure means nothing is
    // there.
    if (stat(path.c_str(), &here) != 0)
        return errno == ENOTCONN;
    // A mount point sits on a different device from its parent folder.
    return stat((path + "/..").c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

// Every name under `folder` looked up once, links not followed.
void lookUpEverything(const std::string &folder)
{
    std::error_code error;
    // The error_code overloads end the walk at the first unreadable entry instead of throwing.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        struct stat st
        {
        };
        (void)lstat(it->path().c_str(), &st); // only the lookup matters
    }
}

} // namespace

std::string dropCaches()
{
    // Dirty pages cannot be dropped, so they are written back first.
    sync();
    const int fd = open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot open /proc/sys/vm/drop_caches: ") + std::strerror(errno) + " (it takes root)";
    const bool written = write(fd, "3\n", 2) == 2;
    // errno is saved before close, which may change it.
    const int error = errno;
    close(fd);
    return written ? std::string() : std::string("cannot drop the page cache: ") + std::strerror(error);
}

std::string LatencyMount::unavailable()
{
    if (std::string(KELVARO_LATENCYFS_PATH).empty())
        return "latencyfs was not built (libfuse3-dev was missing when the build was configured)";
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return std::string("no usable /dev/fuse: ") + std::strerror(errno);
    if (!onPath("fusermount3"))
        return "no fusermount3 on PATH (Debian's fuse3)";
    return {};
}

LatencyMount::LatencyMount(const std::string &source, long delayUs)
{
    if (const std::string why = unavailable(); !why.empty())
        throw std::runtime_error(why);
    // Named from the source's last path component, so two sources with the same last name share
    // one mount point and log.
    const std::string base =
        std::string(KELVARO_BENCH_DATA_DIR) + "/latency-" + std::filesystem::path(source).filename().string();
    m_mountPoint = base + ".mnt";
    m_log = base + ".log";
    // A layer left behind by a run that was killed.
    if (mounted(m_mountPoint))
        run({"fusermount3", "-u", "-z", m_mountPoint});
    std::filesystem::create_directories(m_mountPoint);
    m_daemon = start(
        {KELVARO_LATENCYFS_PATH, source, m_mountPoint, "--delay-us", std::to_string(delayUs), "--delay-after-sigusr2"},
        m_log);
    if (m_daemon < 0)
        throw std::runtime_error("cannot start " + std::string(KELVARO_LATENCYFS_PATH));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!mounted(m_mountPoint)) {
        // Gives up at once if latencyfs exits before its mount appears, else after ten seconds,
        // stopping the daemon before throwing.
        if (ended(m_daemon, 0ms) || std::chrono::steady_clock::now() > deadline) {
            kill(m_daemon, SIGTERM);
            ended(m_daemon, 5s);
            throw std::runtime_error("latencyfs did not mount " + m_mountPoint + "; see " + m_log);
        }
        std::this_thread::sleep_for(10ms);
    }
    // The lookups run before the signal because latencyfs was started with --delay-after-sigusr2:
    // nothing waits until SIGUSR2 arrives.
    lookUpEverything(m_mountPoint);
    kill(m_daemon, SIGUSR2);
}

LatencyMount::~LatencyMount()
{
    // Unmounting normally lets latencyfs end by itself; only if it has not ended within ten
    // seconds is it sent SIGTERM, then SIGKILL.
    run({"fusermount3", "-u", m_mountPoint});
    if (ended(m_daemon, 10s))
        return;
    kill(m_daemon, SIGTERM);
    if (!ended(m_daemon, 5s)) {
        kill(m_daemon, SIGKILL);
        ended(m_daemon, 5s);
    }
    // A mount still there after the daemon is gone is detached lazily.
    if (mounted(m_mountPoint))
        run({"fusermount3", "-u", "-z", m_mountPoint});
}

} // namespace kelvaro::bench
