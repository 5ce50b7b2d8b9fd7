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
        Read,  // every read fails
        Close, // closing reports a failure (the slot is free anyway)
    };

    // `bytes` must outlive the file system; it is not copied, so a read past its end is an overflow.
    MemoryFileSystem(const std::string &path, std::string_view bytes, Fault fault = Fault::None)
        : m_folder(folderOf(path)), m_name(path.substr(path.rfind('/') + 1)), m_bytes(bytes), m_fault(fault)
    {
    }

    bool slotTaken() const { return m_open; }
    int opens() const { return m_opens; }
    int closes() const { return m_closes; }

    engine::SysResult<engine::Folder> openFolder(const std::string &path) override
    {
        if (path != m_folder)
            return engine::SysStatus::failure(ENOENT);
        return engine::Folder(*this, 1, path);
    }
    engine::SysResult<engine::Folder> openSubfolder(const engine::Folder &, const std::string &) override
    {
        return engine::SysStatus::failure(ENOENT);
    }
    engine::SysResult<engine::FileState> folderState(const engine::Folder &) override
    {
        return engine::FileState{1, 2};
    }
    engine::SysStatus list(const engine::Folder &, engine::Listing &out) override
    {
        out.files.push_back(m_name);
        return {};
    }
    engine::SysResult<engine::FileState> fileState(const engine::Folder &, const std::string &name) override
    {
        if (name != m_name)
            return engine::SysStatus::failure(ENOENT);
        return state();
    }
    unsigned readSlots() const override { return 1; }
    engine::SysResult<engine::FileState> open(unsigned slot, const engine::Folder &, const std::string &name) override
    {
        if (slot != 0)
            return engine::SysStatus::failure(EBADF);
        if (m_open)
            return engine::SysStatus::failure(EBUSY);
        if (name != m_name)
            return engine::SysStatus::failure(ENOENT);
        m_open = true;
        ++m_opens;
        return state();
    }
    engine::SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override
    {
        if (slot != 0 || !m_open)
            return engine::SysStatus::failure(EBADF);
        if (offset < 0)
            return engine::SysStatus::failure(EINVAL);
        if (m_fault == Fault::Read)
            return engine::SysStatus::failure(EIO);
        const auto start = static_cast<std::size_t>(std::min<std::int64_t>(offset, std::ssize(m_bytes)));
        const std::size_t count = std::min(n, m_bytes.size() - start);
        if (count > 0)
            std::memcpy(buffer, m_bytes.data() + start, count);
        return count;
    }
    engine::SysStatus close(unsigned slot) override
    {
        if (slot != 0 || !m_open)
            return engine::SysStatus::failure(EBADF);
        m_open = false;
        ++m_closes;
        return m_fault == Fault::Close ? engine::SysStatus::failure(EIO) : engine::SysStatus();
    }
    engine::MoveResult move(const engine::Folder &, const std::string &from, const std::string &to,
                            const std::string &) override
    {
        if (from != m_name)
            return {engine::MoveStatus::Refused, ENOENT};
        if (to == m_name)
            return {engine::MoveStatus::TargetExists, 0};
        m_name = to;
        return {engine::MoveStatus::Moved, 0};
    }

    engine::SysStatus dropSecondName(const engine::Folder &, const std::string &, const engine::FileState &,
                                     const std::string &) override
    {
        return engine::SysStatus::failure(ESTALE); // one file has one name here
    }
    engine::SysStatus syncFolder(const engine::Folder &) override { return {}; }

    // A clock that stands still: nothing in memory changes behind the reader's back.
    std::int64_t nowNs() override { return kNowNs; }

protected:
    void closeFolder(int) override {}

private:
    static constexpr std::int64_t kNowNs = 1'000'000'000'000'000'000;

    static std::string folderOf(const std::string &path)
    {
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
    }

    engine::FileState state() const
    {
        engine::FileState state;
        state.device = 1;
        state.inode = 1;
        state.size = static_cast<std::int64_t>(m_bytes.size());
        return state;
    }

    std::string m_folder;
    std::string m_name;
    std::string_view m_bytes;
    Fault m_fault = Fault::None;
    bool m_open = false;
    int m_opens = 0;
    int m_closes = 0;
};

} // namespace kelvaro::fuzzing

#endif
