// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_FAULTYFS_H
#define KELVARO_TESTS_FAULTYFS_H

#include "engine/batch.h"
#include "engine/filesystem.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvaro::testing {

// The real file system, with failures injected per path: what running as root cannot produce.
class FaultyFileSystem : public engine::FileSystem
{
public:
    std::set<std::string> refuseOpen;
    std::set<std::string> failRead;
    std::set<std::string> failLookup;
    std::set<std::string> refuseMove; // by source path
    bool failClose = false;
    // Runs just before each move, e.g. to let another program take the target's name.
    std::function<void(const std::string &from, const std::string &to)> beforeMove;
    int opens = 0;
    int closes = 0;

    bool listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out) override
    {
        return m_real.listFolder(folder, out);
    }
    std::optional<std::int64_t> fileSize(const std::string &path) override
    {
        return failLookup.count(path) ? std::nullopt : m_real.fileSize(path);
    }
    bool open(const std::string &path) override
    {
        if (refuseOpen.count(path) || !m_real.open(path))
            return false;
        ++opens;
        m_openPath = path;
        return true;
    }
    std::optional<std::int64_t> openSize() override { return m_real.openSize(); }
    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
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
        return refuseMove.count(from) ? engine::MoveResult::Refused : m_real.move(from, to);
    }

private:
    engine::PosixFileSystem m_real;
    std::string m_openPath;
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
