// SPDX-License-Identifier: MIT
#include "cli/countingfilesystem.h"

#include "cli/cli.h"

#include <utility>

namespace kelvaro::cli {

// The counter is held by reference: every wrapper made for one run may add to the same atomic,
// which must outlive them all.
CountingFileSystem::CountingFileSystem(std::unique_ptr<engine::FileSystem> real, std::atomic<std::size_t> &opened)
    : m_real(std::move(real)), m_opened(opened)
{
}

// Every call but open passes straight to the wrapped file system and counts nothing.
engine::ListStatus CountingFileSystem::listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out)
{
    return m_real->listFolder(folder, out);
}

std::optional<std::int64_t> CountingFileSystem::fileSize(const std::string &path)
{
    return m_real->fileSize(path);
}

std::optional<engine::FileState> CountingFileSystem::fileState(const std::string &path)
{
    return m_real->fileState(path);
}

// Only a successful open is counted; relaxed order is enough because the counter orders no other
// data and is only totalled.
bool CountingFileSystem::open(const std::string &path)
{
    const bool opened = m_real->open(path);
    if (opened)
        m_opened.fetch_add(1, std::memory_order_relaxed);
    return opened;
}

// The error is the wrapped file system's, including after a failed open, which this wrapper does
// not count.
int CountingFileSystem::openError() const
{
    return m_real->openError();
}

std::optional<std::int64_t> CountingFileSystem::openSize()
{
    return m_real->openSize();
}

std::optional<engine::FileState> CountingFileSystem::openState()
{
    return m_real->openState();
}

std::optional<std::size_t> CountingFileSystem::readAt(std::int64_t offset, char *buffer, std::size_t n)
{
    return m_real->readAt(offset, buffer, n);
}

bool CountingFileSystem::close()
{
    return m_real->close();
}

engine::MoveResult CountingFileSystem::move(const std::string &from, const std::string &to)
{
    return m_real->move(from, to);
}

std::int64_t CountingFileSystem::nowNs()
{
    return m_real->nowNs();
}

// An injected factory in the environment, if set, supplies the wrapped file system for this
// folder; otherwise a new PosixFileSystem does. Each call returns a fresh wrapper, all adding to
// the one `opened` counter.
std::unique_ptr<engine::FileSystem> folderFileSystem(const Environment &env, const std::string &folder,
                                                     std::atomic<std::size_t> &opened)
{
    std::unique_ptr<engine::FileSystem> real =
        env.fileSystem ? env.fileSystem(folder) : std::make_unique<engine::PosixFileSystem>();
    return std::make_unique<CountingFileSystem>(std::move(real), opened);
}

} // namespace kelvaro::cli
