// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_PROGRESS_H
#define KELVARO_CLI_PROGRESS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <iosfwd>
#include <mutex>
#include <thread>

namespace kelvaro::cli {

// One line on a terminal's standard error, rewritten in place by a thread of its own, once a stage of
// the run has taken longer than `after`; no line and no thread when `enabled` is false.
class Progress
{
public:
    Progress(std::ostream &err, bool enabled, std::chrono::milliseconds after);
    ~Progress() { stop(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Counted by the worker threads.
    std::atomic<std::size_t> filesRead = 0;
    void folderDone() { m_foldersDone.fetch_add(1, std::memory_order_relaxed); }

    // A stage over `folders` folders begins: counts and clock start afresh.
    void start(std::size_t folders);
    // The stage has ended: the line is taken away.
    void stop();

    // Held while anything else is written to standard output or standard error: the line is taken
    // away first and not drawn again meanwhile.
    class Pause
    {
    public:
        explicit Pause(Progress &progress);
        ~Pause();
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        Progress &m_progress;
    };

private:
    using Clock = std::chrono::steady_clock;

    void draw();
    void clear();

    std::ostream &m_err;
    bool m_enabled;
    std::chrono::milliseconds m_after;
    Clock::time_point m_start = Clock::now();
    std::size_t m_folders = 0;
    std::atomic<std::size_t> m_foldersDone = 0;
    bool m_shown = false;
    std::mutex m_mutex; // guards the line and m_running
    std::condition_variable m_wake;
    bool m_running = false;
    std::thread m_ticker;
};

} // namespace kelvaro::cli

#endif
