// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_FAULTYFS_H
#define KELVARO_TESTS_FAULTYFS_H

#include "engine/filesystem.h"
#include "engine/paths.h"
#include "engine/posixfs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace kelvaro::testing {

// The real file system, with failures injected per path (the folder's path joined to the file's name):
// what running as root cannot produce. Its read slots may be used from several threads at once, as a preview
// does; the injections are set before and the counts read after.
class FaultyFileSystem : public engine::ForwardingFileSystem
{
public:
    explicit FaultyFileSystem(engine::PosixCalls calls = engine::PosixCalls::system())
        : ForwardingFileSystem(std::make_unique<engine::PosixFileSystem>(std::move(calls)))
    {
    }

    std::set<std::string> refuseOpen;
    std::set<std::string> failRead;
    std::map<std::string, int> failReadFrom; // the reads of a file from the n-th (from 1) on fail with EIO
    std::set<std::string> failLookup;
    std::set<std::string> refuseMove; // by source path
    bool failClose = false;
    // Added to the clock: a positive offset makes files just written look old enough to be trusted.
    std::int64_t clockOffsetNs = 0;
    // Run just before and just after each move, with full paths, e.g. to let another program take the
    // target's name.
    std::function<void(const std::string &from, const std::string &to)> beforeMove;
    std::function<void(const std::string &from, const std::string &to)> afterMove;
    // Run after each open that succeeds, with the file open, on the thread that opened it.
    std::function<void(const std::string &path)> afterOpen;
    unsigned slots = 0; // read slots to give when fewer than the real file system's
    std::atomic<int> opens = 0;
    std::atomic<int> closes = 0;
    std::atomic<int> reads = 0;
    std::atomic<int> mostOpen = 0;      // the most files open at once
    std::vector<std::string> readPaths; // the files whose contents were read, in order

    engine::SysResult<engine::FileState> fileState(const engine::Folder &folder, const std::string &name) override
    {
        if (failLookup.count(engine::joinPath(folder.path(), name)))
            return engine::SysStatus::failure(ENOENT);
        return inner().fileState(folder, name);
    }
    unsigned readSlots() const override { return slots > 0 ? slots : inner().readSlots(); }
    engine::SysResult<engine::FileState> open(unsigned slot, const engine::Folder &folder,
                                              const std::string &name) override
    {
        if (slot >= readSlots())
            return engine::SysStatus::failure(EBADF);
        const std::string path = engine::joinPath(folder.path(), name);
        if (failLookup.count(path))
            return engine::SysStatus::failure(ENOENT);
        if (refuseOpen.count(path))
            return engine::SysStatus::failure(EACCES);
        engine::SysResult<engine::FileState> opened = inner().open(slot, folder, name);
        if (opened) {
            ++opens;
            const int open = ++m_openNow;
            for (int most = mostOpen; open > most && !mostOpen.compare_exchange_weak(most, open);) {
            }
            {
                const std::lock_guard lock(m_mutex);
                m_open[slot] = {path, 0};
            }
            if (afterOpen)
                afterOpen(path);
        }
        return opened;
    }
    engine::SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override
    {
        ++reads;
        std::string path;
        int nth = 0;
        {
            const std::lock_guard lock(m_mutex);
            path = m_open[slot].path;
            nth = ++m_open[slot].reads;
            readPaths.push_back(path);
        }
        const auto from = failReadFrom.find(path);
        if (failRead.count(path) || (from != failReadFrom.end() && nth >= from->second))
            return engine::SysStatus::failure(EIO);
        return inner().readAt(slot, offset, buffer, n);
    }
    engine::SysStatus close(unsigned slot) override
    {
        const engine::SysStatus closed = inner().close(slot);
        if (closed)
            ++closes;
        if (closed || closed.error() != EBADF)
            --m_openNow; // the slot is free even when closing failed
        {
            const std::lock_guard lock(m_mutex);
            m_open.erase(slot);
        }
        return failClose && closed ? engine::SysStatus::failure(EIO) : closed;
    }
    engine::MoveResult move(const engine::Folder &folder, const std::string &from, const std::string &to,
                            const std::string &privateName) override
    {
        const std::string fromPath = engine::joinPath(folder.path(), from);
        const std::string toPath = engine::joinPath(folder.path(), to);
        if (beforeMove)
            beforeMove(fromPath, toPath);
        if (refuseMove.count(fromPath))
            return {engine::MoveStatus::Refused, EACCES};
        const engine::MoveResult moved = inner().move(folder, from, to, privateName);
        if (afterMove)
            afterMove(fromPath, toPath);
        return moved;
    }
    std::int64_t nowNs() override { return inner().nowNs() + clockOffsetNs; }

private:
    struct OpenFile
    {
        std::string path;
        int reads = 0;
    };

    std::atomic<int> m_openNow = 0;
    std::mutex m_mutex;
    std::map<unsigned, OpenFile> m_open; // by read slot
};

} // namespace kelvaro::testing

#endif
