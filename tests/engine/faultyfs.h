// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_FAULTYFS_H
#define KELVARO_TESTS_FAULTYFS_H

#include "engine/filesystem.h"
#include "engine/paths.h"
#include "engine/posixfs.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kelvaro::testing {

// The real file system, with failures injected per path (the folder's path joined to the file's name):
// what running as root cannot produce.
class FaultyFileSystem : public engine::ForwardingFileSystem
{
public:
    explicit FaultyFileSystem(engine::PosixCalls calls = engine::PosixCalls::system())
        : ForwardingFileSystem(std::make_unique<engine::PosixFileSystem>(std::move(calls)))
    {
    }

    std::set<std::string> refuseOpen;
    std::set<std::string> failRead;
    std::set<std::string> failLookup;
    std::set<std::string> refuseMove; // by source path
    bool failClose = false;
    // Added to the clock: a positive offset makes files just written look old enough to be trusted.
    std::int64_t clockOffsetNs = 0;
    // Run just before and just after each move, with full paths, e.g. to let another program take the
    // target's name.
    std::function<void(const std::string &from, const std::string &to)> beforeMove;
    std::function<void(const std::string &from, const std::string &to)> afterMove;
    int opens = 0;
    int closes = 0;
    int reads = 0;
    std::vector<std::string> readPaths; // the files whose contents were read, in order

    engine::SysResult<engine::FileState> fileState(const engine::Folder &folder, const std::string &name) override
    {
        if (failLookup.count(engine::joinPath(folder.path(), name)))
            return engine::SysStatus::failure(ENOENT);
        return inner().fileState(folder, name);
    }
    engine::SysResult<engine::FileState> open(const engine::Folder &folder, const std::string &name) override
    {
        const std::string path = engine::joinPath(folder.path(), name);
        if (failLookup.count(path))
            return engine::SysStatus::failure(ENOENT);
        if (refuseOpen.count(path))
            return engine::SysStatus::failure(EACCES);
        engine::SysResult<engine::FileState> opened = inner().open(folder, name);
        if (opened) {
            ++opens;
            m_openPath = path;
        }
        return opened;
    }
    engine::SysResult<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        ++reads;
        readPaths.push_back(m_openPath);
        if (failRead.count(m_openPath))
            return engine::SysStatus::failure(EIO);
        return inner().readAt(offset, buffer, n);
    }
    engine::SysStatus close() override
    {
        const engine::SysStatus closed = inner().close();
        if (closed)
            ++closes;
        m_openPath.clear();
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
    std::string m_openPath;
};

} // namespace kelvaro::testing

#endif
