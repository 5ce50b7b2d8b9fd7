// SPDX-License-Identifier: MIT
#include "cli/progress.h"

#include <ostream>
#include <string>

namespace kelvaro::cli {

namespace {

// Carriage return, then erase to the end of the line.
constexpr const char *kRewind = "\r\033[K";

} // namespace

Progress::Progress(std::ostream &err, bool enabled, std::chrono::milliseconds after, std::size_t folders)
    : m_err(err), m_enabled(enabled), m_after(after), m_folders(folders)
{
}

void Progress::restart(std::size_t folders)
{
    m_folders = folders;
    m_foldersDone = 0;
    filesRead = 0;
    // The time a person took to answer the question is not part of the rate.
    m_start = Clock::now();
}

void Progress::tick()
{
    if (!m_enabled)
        return;
    const Clock::time_point now = Clock::now();
    const auto elapsed = now - m_start;
    // A redraw a tenth of a second is enough to read, and keeps a fast run from writing at every folder.
    if (elapsed < m_after || now - m_drawn < std::chrono::milliseconds(100))
        return;
    m_drawn = now;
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

} // namespace kelvaro::cli
