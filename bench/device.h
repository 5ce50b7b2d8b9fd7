// SPDX-License-Identifier: MIT
#ifndef KELVARO_BENCH_DEVICE_H
#define KELVARO_BENCH_DEVICE_H

#include <string>
#include <sys/types.h>

namespace kelvaro::bench {

// Writes back what is dirty and drops the page cache with the dentries and inodes (3 to
// /proc/sys/vm/drop_caches), so that the next read of any file comes from its device. Takes root. Returns
// an empty string, or why the caches could not be dropped.
std::string dropCaches();

// The files of a local folder as a network share would give them: latencyfs mounted over the folder, at a
// folder of its own under the benchmarks' data folder, for as long as the object lives. Every lookup, open,
// read and release through it waits `delayUs` first.
class LatencyMount
{
public:
    // Empty when a layer can be mounted here, else why not (no /dev/fuse, no fusermount3, latencyfs not built).
    static std::string unavailable();

    // Mounts the layer and looks every name under it up once before the delays start: on this FUSE connection
    // the kernel makes a name's first lookup wait for the folder's previous one, which no share does, while
    // later lookups (each still a round trip) run in parallel. Throws std::runtime_error when it cannot.
    explicit LatencyMount(const std::string &source, long delayUs = 1000);
    // Unmounts it and waits for latencyfs to end; its counts of answered requests stay in logPath().
    ~LatencyMount();
    LatencyMount(const LatencyMount &) = delete;
    LatencyMount &operator=(const LatencyMount &) = delete;

    // The source's files through the layer.
    const std::string &path() const { return m_mountPoint; }
    // What latencyfs printed.
    const std::string &logPath() const { return m_log; }

private:
    std::string m_mountPoint;
    std::string m_log;
    pid_t m_daemon = -1;
};

} // namespace kelvaro::bench

#endif
