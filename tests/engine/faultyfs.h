// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_FAULTYFS_H
#define KELVARO_TESTS_FAULTYFS_H

#include "engine/batch.h"
#include "engine/filesystem.h"

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvaro::testing {

// The real file system, with failures injected per path: what running as root cannot produce.
class FaultyFileSystem : public engine::FileSystem
{
public:
    FaultyFileSystem() = default;
    explicit FaultyFileSystem(engine::PosixCalls calls) : m_real(std::move(calls)) {}

    std::set<std::string> refuseOpen;
    std::set<std::string> failRead;
    std::set<std::string> failLookup;
    std::set<std::string> refuseMove; // by source path
    bool failClose = false;
    // Added to the clock: a positive offset makes files just written look old enough to be trusted.
    std::int64_t clockOffsetNs = 0;
    // Run just before and just after each move, e.g. to let another program take the target's name.
    std::function<void(const std::string &from, const std::string &to)> beforeMove;
    std::function<void(const std::string &from, const std::string &to)> afterMove;
    int opens = 0;
    int closes = 0;
    int reads = 0;
    std::vector<std::string> readPaths; // the files whose contents were read, in order

    engine::ListStatus listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out) override
    {
        return m_real.listFolder(folder, out);
    }
    std::optional<std::int64_t> fileSize(const std::string &path) override
    {
        return failLookup.count(path) ? std::nullopt : m_real.fileSize(path);
    }
    std::optional<engine::FileState> fileState(const std::string &path) override
    {
        return failLookup.count(path) ? std::nullopt : m_real.fileState(path);
    }
    bool open(const std::string &path) override
    {
        if (refuseOpen.count(path) || failLookup.count(path)) {
            m_openError = failLookup.count(path) ? ENOENT : EACCES;
            return false;
        }
        if (!m_real.open(path)) {
            m_openError = m_real.openError();
            return false;
        }
        ++opens;
        m_openPath = path;
        return true;
    }
    int openError() const override { return m_openError; }
    std::optional<std::int64_t> openSize() override { return m_real.openSize(); }
    std::optional<engine::FileState> openState() override { return m_real.openState(); }
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        ++reads;
        readPaths.push_back(m_openPath);
        return failRead.count(m_openPath) ? std::nullopt : m_real.readAt(offset, buffer, n);
    }
    bool close() override
    {
        const bool closed = m_real.close();
        if (closed)
            ++closes;
        m_openPath.clear();
        return closed && !failClose;
    }
    engine::MoveResult move(const std::string &from, const std::string &to) override
    {
        if (beforeMove)
            beforeMove(from, to);
        if (refuseMove.count(from))
            return {engine::MoveStatus::Refused, EACCES};
        const engine::MoveResult moved = m_real.move(from, to);
        if (afterMove)
            afterMove(from, to);
        return moved;
    }
    std::int64_t nowNs() override { return m_real.nowNs() + clockOffsetNs; }

private:
    engine::PosixFileSystem m_real;
    std::string m_openPath;
    int m_openError = 0;
};

// Answers the rename pass's boxes and remembers what they said.
class ScriptedDialogs : public engine::Dialogs
{
public:
    explicit ScriptedDialogs(bool answer) : m_answer(answer) {}
    bool confirm(const std::string &text, const std::string &title) override
    {
        asked.push_back(title + "|" + text);
        return m_answer;
    }
    void inform(const std::string &text, const std::string &title) override { told.push_back(title + "|" + text); }

    std::vector<std::string> asked;
    std::vector<std::string> told;

private:
    bool m_answer;
};

} // namespace kelvaro::testing

#endif
