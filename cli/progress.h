// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_PROGRESS_H
#define KELVARO_CLI_PROGRESS_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <iosfwd>

namespace kelvaro::cli {

// One line on a terminal's standard error, rewritten in place, once a run has taken longer than
// `after`; nothing at all when `enabled` is false.
class Progress
{
public:
    Progress(std::ostream &err, bool enabled, std::chrono::milliseconds after, std::size_t folders);
    ~Progress() { clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Counted by the worker threads.
    std::atomic<std::size_t> filesRead = 0;
    void folderDone() { m_foldersDone.fetch_add(1, std::memory_order_relaxed); }
    // A new stage of the run, over `folders` folders.
    void restart(std::size_t folders);

    // Redraws the line when it is due.
    void tick();
    // Takes the line away, so that what is written next starts on a clean line.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    std::ostream &m_err;
    bool m_enabled;
    Clock::time_point m_start = Clock::now();
    std::chrono::milliseconds m_after;
    std::size_t m_folders;
    std::atomic<std::size_t> m_foldersDone = 0;
    Clock::time_point m_drawn;
    bool m_shown = false;
};

} // namespace kelvaro::cli

#endif
