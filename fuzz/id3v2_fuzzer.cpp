// SPDX-License-Identifier: MIT
// The ID3v2 title reader over a file whose bytes are the fuzz input. Besides crashes it checks what the reader
// promises: a title is never empty, a Unicode one is valid UTF-8; the size of the first read changes how the
// file is read, never what is found; the reads stay within the file, are at most two and ask for no more than
// the first read and the largest tag read; the reader only reads, leaving the slot as it found it; and a read
// that fails gives its errno.
#include "engine/filesystem.h"
#include "engine/gbk.h"
#include "engine/id3v2title.h"
#include "fuzz/check.h"
#include "fuzz/memoryfs.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

using namespace kelvaro::engine;
using kelvaro::fuzzing::MemoryFileSystem;

namespace {

// Cut the tag at the header, inside the first frames, and not at all for most inputs.
constexpr std::size_t kFirstReads[] = {10, 17, 64, 300, kId3v2FirstRead};

// The in-memory file, with every call the reader makes checked and counted.
class WatchedFileSystem final : public ForwardingFileSystem
{
public:
    WatchedFileSystem(std::string_view bytes, MemoryFileSystem::Fault fault)
        : WatchedFileSystem(std::make_unique<MemoryFileSystem>("/music/song.mp3", bytes, fault))
    {
    }

    const MemoryFileSystem &memory() const { return *m_memory; }

    std::int64_t size = 0;
    int reads = 0;
    std::uint64_t bytesAsked = 0;
    int otherCalls = 0;

    SysResult<FileState> open(const Folder &folder, const std::string &name) override
    {
        ++otherCalls;
        return inner().open(folder, name);
    }
    SysResult<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        KELVARO_CHECK(offset >= 0 && std::uint64_t(offset) + n <= std::uint64_t(size));
        ++reads;
        bytesAsked += n;
        return inner().readAt(offset, buffer, n);
    }
    SysStatus close() override
    {
        ++otherCalls;
        return inner().close();
    }
    MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                    const std::string &privateName) override
    {
        ++otherCalls;
        return inner().move(folder, from, to, privateName);
    }

private:
    explicit WatchedFileSystem(std::unique_ptr<MemoryFileSystem> memory)
        : ForwardingFileSystem(std::move(memory)), m_memory(static_cast<const MemoryFileSystem *>(&inner()))
    {
    }

    const MemoryFileSystem *m_memory;
};

SysResult<std::optional<Id3v2Title>> readTitle(std::string_view file, std::size_t firstRead,
                                               MemoryFileSystem::Fault fault = MemoryFileSystem::Fault::None)
{
    WatchedFileSystem fs(file, fault);
    const SysResult<Folder> folder = fs.openFolder("/music");
    KELVARO_CHECK(folder);
    ReadSlot slot(fs);
    const SysResult<FileState> opened = slot.open(*folder, "song.mp3");
    KELVARO_CHECK(opened);
    fs.size = opened->size;
    fs.otherCalls = 0;

    SysResult<std::optional<Id3v2Title>> title = readId3v2Title(fs, opened->size, firstRead);

    KELVARO_CHECK(fs.otherCalls == 0 && fs.memory().slotTaken());
    KELVARO_CHECK(fs.reads <= 2);
    KELVARO_CHECK(fs.bytesAsked <= std::max(firstRead, std::size_t(10)) + kId3v2MaxTagBytes);
    KELVARO_CHECK(fs.reads == 0 || file.size() >= 10);
    KELVARO_CHECK(slot.close() && !fs.memory().slotTaken());
    return title;
}

void checkTitle(const Id3v2Title &title)
{
    KELVARO_CHECK(!title.bytes.empty());
    if (title.encoding == Id3v2Title::Encoding::Latin1)
        KELVARO_CHECK(title.bytes.find('\0') == std::string::npos);
    else
        KELVARO_CHECK(isValidUtf8(title.bytes) && title.bytes.find('\0') == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    const SysResult<std::optional<Id3v2Title>> title = readTitle(file, kId3v2FirstRead);
    KELVARO_CHECK(title);
    if (*title)
        checkTitle(**title);
    for (std::size_t firstRead : kFirstReads) {
        const SysResult<std::optional<Id3v2Title>> again = readTitle(file, firstRead);
        KELVARO_CHECK(again && *again == *title);
    }

    const SysResult<std::optional<Id3v2Title>> failed = readTitle(file, kId3v2FirstRead, MemoryFileSystem::Fault::Read);
    KELVARO_CHECK(size < 10 ? failed && !*failed : !failed && failed.error() == EIO);
    return 0;
}
