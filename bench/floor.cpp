// SPDX-License-Identifier: MIT
#include "bench/floor.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvaro::bench {

namespace {

// Bare names relative to the listed folder, not paths.
struct Entries
{
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

Entries entriesOf(int folder)
{
    Entries entries;
    // A descriptor of its own: reading a listing moves the offset of the descriptor it reads.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success fdopendir takes over the descriptor and closedir closes it; on failure the
    // descriptor must be closed here.
    DIR *dir = fd < 0 ? nullptr : fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return entries;
    }
    while (const dirent *entry = readdir(dir)) {
        // Only d_type is trusted: entries reported as DT_UNKNOWN or as links land in neither list.
        // Folders starting with "." are skipped (including "." and ".."), while such files are
        // kept.
        if (entry->d_type == DT_REG)
            entries.files.emplace_back(entry->d_name);
        else if (entry->d_type == DT_DIR && entry->d_name[0] != '.')
            entries.folders.emplace_back(entry->d_name);
    }
    closedir(dir);
    return entries;
}

// Runs `work` on `threads` threads, the calling thread being one of them.
template <typename Work> void onThreads(unsigned threads, Work &&work)
{
    // Each helper runs its own copy of `work`; its captures by reference share the caller's state.
    // With 0 or 1 thread, only the calling thread runs.
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

// Folders still to be read, and how many are listed or being read: the threads end when both are none.
class FolderQueue
{
public:
    explicit FolderQueue(std::string root) { m_waiting.push_back(std::move(root)); }

    // The next folder to read, or false once the whole tree is read.
    bool take(std::string &folder)
    {
        std::unique_lock lock(m_mutex);
        // An empty queue with no folder in progress means no more folders can appear, so this is
        // the end condition.
        m_changed.wait(lock, [&] { return !m_waiting.empty() || m_busy == 0; });
        if (m_waiting.empty())
            return false;
        folder = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Counted busy under the same lock, so no other thread sees an empty queue with zero busy
        // while this folder's subfolders are still to be queued.
        ++m_busy;
        return true;
    }

    void done(const std::string &folder, const std::vector<std::string> &subfolders)
    {
        {
            const std::lock_guard lock(m_mutex);
            for (const std::string &name : subfolders)
                m_waiting.push_back(folder + "/" + name);
            // Subfolders are queued before the decrement, under one lock; notify_all wakes both
            // the threads wanting work and those checking for the end.
            --m_busy;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_waiting;
    unsigned m_busy = 0;
};

} // namespace

std::vector<std::string> regularFiles(int folder)
{
    return entriesOf(folder).files;
}

bool readWindow(int folder, const char *name)
{
    std::array<char, kWindow> window{};
    const int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    // A file shorter than kWindow counts as not read. For a 4096-byte file, pread reads offsets
    // 3895 through 4095, and a short read gives false.
    const bool read = fstat(fd, &st) == 0 && st.st_size >= kWindow &&
                      pread(fd, window.data(), window.size(), st.st_size - kWindow) == kWindow;
    close(fd);
    return read;
}

std::size_t floorFolder(const std::string &folder, unsigned threads)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const std::vector<std::string> names = regularFiles(fd);
    // Each thread claims the next index atomically, so every name is read exactly once.
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> read = 0;
    onThreads(threads, [&] {
        // Counted per thread and added once, so each thread touches `read` only at the end.
        std::size_t mine = 0;
        for (std::size_t i = next++; i < names.size(); i = next++)
            mine += readWindow(fd, names[i].c_str());
        read += mine;
    });
    // Closed only after onThreads has joined every helper.
    close(fd);
    return read;
}

std::size_t floorTree(const std::string &root, unsigned threads)
{
    FolderQueue queue(root);
    std::atomic<std::size_t> read = 0;
    onThreads(threads, [&] {
        std::string folder;
        std::size_t mine = 0;
        while (queue.take(folder)) {
            // O_NOFOLLOW makes a link in a folder's place fail to open, leaving its entries empty.
            const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            Entries entries = fd < 0 ? Entries{} : entriesOf(fd);
            for (const std::string &name : entries.files)
                mine += readWindow(fd, name.c_str());
            if (fd >= 0)
                close(fd);
            // Runs even when the open failed; otherwise the busy count would never reach zero and
            // every thread would wait forever.
            queue.done(folder, entries.folders);
        }
        read += mine;
    });
    return read;
}

} // namespace kelvaro::bench
