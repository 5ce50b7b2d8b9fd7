// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <ostream>
#include <string>

namespace kelvaro::cli {

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char *kRewind = "\r\033[K";
// Often enough to read, rarely enough to cost nothing.
constexpr std::chrono::milliseconds kInterval{200};

} // namespace

Progress::Progress(std::ostream &err, bool enabled, std::chrono::milliseconds after)
    : m_err(err), m_enabled(enabled), m_after(after)
{
}

void Progress::start(std::size_t folders)
{
    stop();
    m_folders = folders;
    m_foldersDone = 0;
    filesRead = 0;
    // The time a person took to answer the question is not part of the rate.
    m_start = Clock::now();
    if (!m_enabled)
        return;
    m_running = true;
    m_ticker = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kInterval, [this] { return !m_running; }))
            draw();
    });
}

void Progress::stop()
{
    if (!m_ticker.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    m_ticker.join();
    clear();
}

void Progress::draw()
{
    const auto elapsed = Clock::now() - m_start;
    if (elapsed < m_after)
        return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    const std::size_t files = filesRead.load();
    const auto rate = static_cast<unsigned long long>(seconds > 0 ? files / seconds : 0);
    m_err << kRewind << "kelvaro-cli: " << m_foldersDone.load() << '/' << m_folders << " folders, " << files
          << " files read, " << rate << " files/s" << std::flush;
    m_shown = true;
}

void Progress::clear()
{
    if (!m_shown)
        return;
    m_err << kRewind << std::flush;
    m_shown = false;
}

Progress::Pause::Pause(Progress &progress) : m_progress(progress)
{
    m_progress.m_mutex.lock();
    m_progress.clear();
}

Progress::Pause::~Pause()
{
    m_progress.m_mutex.unlock();
}

} // namespace kelvaro::cli
