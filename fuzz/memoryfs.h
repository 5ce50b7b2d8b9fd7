// SPDX-License-Identifier: MIT
#ifndef KELVARO_FUZZ_MEMORYFS_H
#define KELVARO_FUZZ_MEMORYFS_H

#include "engine/filesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace kelvaro::fuzzing {

// A file system that holds one file, whose bytes are the fuzz input: the engine reads it exactly as it
// reads a file on disk, and the sanitizers see every byte it touches. The whole interface lives here so
// that a change of FileSystem is mended in one place.
class MemoryFileSystem final : public engine::FileSystem
{
public:
    enum class Fault {
        None,
        OpenSize, // the open file's size cannot be taken
        Read,     // every read fails
        Close,    // closing reports a failure (the slot is free anyway)
    };

    // `bytes` must outlive the file system; it is not copied, so a read past its end is an overflow.
    MemoryFileSystem(std::string path, std::string_view bytes, Fault fault = Fault::None)
        : m_path(std::move(path)), m_bytes(bytes), m_fault(fault)
    {
    }

    bool slotTaken() const { return m_open; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }

    engine::ListStatus listFolder(const std::string &folder, std::vector<engine::FolderEntry> &out) override
    {
        const std::size_t slash = m_path.rfind('/');
        if (slash == std::string::npos || m_path.substr(0, slash) != folder)
            return engine::ListStatus::Unreadable;
        out.push_back({m_path.substr(slash + 1), m_path});
        return engine::ListStatus::Complete;
    }

    std::optional<std::int64_t> fileSize(const std::string &path) override
    {
        if (path != m_path)
            return std::nullopt;
        return state().size;
    }

    std::optional<engine::FileState> fileState(const std::string &path) override
    {
        if (path != m_path)
            return std::nullopt;
        return state();
    }

    bool open(const std::string &path) override
    {
        m_openError = m_open ? EBUSY : path != m_path ? ENOENT : 0;
        if (m_openError != 0)
            return false;
        m_open = true;
        ++m_opens;
        return true;
    }

    int openError() const override { return m_openError; }

    std::optional<std::int64_t> openSize() override
    {
        if (!m_open || m_fault == Fault::OpenSize)
            return std::nullopt;
        return state().size;
    }

    std::optional<engine::FileState> openState() override
    {
        if (!m_open)
            return std::nullopt;
        return state();
    }

    std::optional<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        if (!m_open || offset < 0 || m_fault == Fault::Read)
            return std::nullopt;
        const auto start = static_cast<std::size_t>(std::min<std::int64_t>(offset, std::ssize(m_bytes)));
        const std::size_t count = std::min(n, m_bytes.size() - start);
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + start, count);
        return count;
    }

    bool close() override
    {
        if (!m_open)
            return false;
        m_open = false;
        ++m_closes;
        return m_fault != Fault::Close;
    }

    engine::MoveResult move(const std::string &from, const std::string &to) override
    {
        if (from != m_path)
            return {engine::MoveStatus::Refused, ENOENT};
        if (to == m_path)
            return {engine::MoveStatus::TargetExists, 0};
        m_path = to;
        return {engine::MoveStatus::Moved, 0};
    }

    // A clock that stands still: nothing in memory changes behind the reader's back.
    std::int64_t nowNs() override { return kNowNs; }

private:
    static constexpr std::int64_t kNowNs = 1'000'000'000'000'000'000;

    engine::FileState state() const
    {
        engine::FileState state;
        state.device = 1;
        state.inode = 1;
        state.size = static_cast<std::int64_t>(m_bytes.size());
        return state;
    }

    std::string m_path;
    std::string_view m_bytes;
    Fault m_fault = Fault::None;
    bool m_open = false;
    int m_openError = 0;
    int m_opens = 0;
    int m_closes = 0;
};

} // namespace kelvaro::fuzzing

#endif
