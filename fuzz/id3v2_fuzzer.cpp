// SPDX-License-Identifier: MIT
// The ID3v2 title reader over a file whose bytes are the fuzz input. Besides crashes it checks what the reader
// promises: a title is never empty, a Unicode one is valid UTF-8; how the file is taken in (the first read, the read
// ahead) changes how often it is read, never what is found: every way finds what the reading that takes no byte
// before the walk asks for it finds; reads after the first stay within the tag and ask for no more than a read ahead
// or a title frame's bound, a tag unsynchronised as a whole is read straight through, and the number of reads is
// bounded by the frames walked; the reader only reads, leaving the slot as it found it; and a read that fails gives
// its errno.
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
#include <vector>

using namespace kelvaro::engine;
using kelvaro::fuzzing::MemoryFileSystem;

namespace {

// The reference reads the tag header alone, then each piece of the tag as the walk asks for it and no more: a
// header, a title's bytes, up to a byte at a time through a tag unsynchronised as a whole. The other ways cut
// the tag at the header, inside the first frames, and not at all for most inputs, then read ahead a few bytes,
// as the reader does, or take the whole file at once.
constexpr Id3v2Reads kReference{10, 1};
constexpr Id3v2Reads kReads[] = {
    {kId3v2FirstRead, kId3v2ReadAhead}, {10, kId3v2ReadAhead}, {17, 3}, {64, 16}, {300, 7}, {kId3v2FirstRead, 100},
    {std::size_t(1) << 20, 1}};

// The in-memory file, with every call the reader makes checked and counted.
class WatchedFileSystem final : public ForwardingFileSystem
{
public:
    WatchedFileSystem(std::string_view bytes, MemoryFileSystem::Fault fault)
        : WatchedFileSystem(std::make_unique<MemoryFileSystem>("/music/song.mp3", bytes, fault))
    {
    }

    const MemoryFileSystem &memory() const { return *m_memory; }

    struct Read
    {
        std::int64_t offset = 0;
        std::size_t bytes = 0;
    };

    std::int64_t size = 0;
    std::vector<Read> reads;
    int otherCalls = 0;

    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override
    {
        ++otherCalls;
        return inner().open(slot, folder, name);
    }
    SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override
    {
        KELVARO_CHECK(offset >= 0 && std::uint64_t(offset) + n <= std::uint64_t(size));
        reads.push_back({offset, n});
        return inner().readAt(slot, offset, buffer, n);
    }
    SysStatus close(unsigned slot) override
    {
        ++otherCalls;
        return inner().close(slot);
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

// What the tag header at the start of `file` says of the reads after the first: the file offset where the tag's
// frames end, and whether the tag is unsynchronised as a whole. Nothing for a file without one.
struct TagExtent
{
    std::uint64_t end = 0;
    bool whole = false;
};

std::optional<TagExtent> tagExtent(std::string_view file)
{
    if (file.size() < 10 || !file.starts_with("ID3"))
        return std::nullopt;
    std::uint64_t size = 0;
    for (std::size_t i = 6; i < 10; ++i)
        size = size << 7 | (static_cast<unsigned char>(file[i]) & 0x7F);
    const auto version = static_cast<unsigned char>(file[3]);
    const bool unsynchronised = static_cast<unsigned char>(file[5]) & id3v2flags::kUnsynchronised;
    return TagExtent{10 + size, version <= 3 && unsynchronised};
}

// The reads after the first stay within the tag and take no more than `reads` and a title frame allow; through
// a tag unsynchronised as a whole they go straight on, elsewhere there are at most three for each frame walked.
void checkReads(std::string_view file, Id3v2Reads reads, const std::vector<WatchedFileSystem::Read> &done)
{
    if (done.empty())
        return;
    KELVARO_CHECK(done[0].offset == 0 &&
                  done[0].bytes == std::min(std::max(reads.first, std::size_t(10)), file.size()));
    const std::optional<TagExtent> tag = tagExtent(file);
    KELVARO_CHECK(tag || done.size() == 1);
    if (done.size() == 1)
        return;
    const std::size_t most = std::max({reads.ahead, kId3v2MaxTitleBytes, std::size_t(10)});
    for (std::size_t i = 1; i < done.size(); ++i) {
        const WatchedFileSystem::Read &read = done[i];
        KELVARO_CHECK(read.offset >= 10 && std::uint64_t(read.offset) + read.bytes <= tag->end);
        KELVARO_CHECK(read.bytes > 0 && read.bytes <= most);
        if (tag->whole)
            KELVARO_CHECK(read.bytes <= reads.ahead &&
                          read.offset == done[i - 1].offset + std::int64_t(done[i - 1].bytes));
    }
    if (!tag->whole)
        KELVARO_CHECK(done.size() <= 3 + 3 * kId3v2MaxFrames);
}

SysResult<std::optional<Id3v2Title>> readTitle(std::string_view file, Id3v2Reads reads,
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

    SysResult<std::optional<Id3v2Title>> title = readId3v2Title(slot, opened->size, reads);

    KELVARO_CHECK(fs.otherCalls == 0 && fs.memory().slotTaken());
    KELVARO_CHECK(fs.reads.empty() == (file.size() < 10));
    if (fault == MemoryFileSystem::Fault::None)
        checkReads(file, reads, fs.reads);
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
    const SysResult<std::optional<Id3v2Title>> title = readTitle(file, kReference);
    KELVARO_CHECK(title);
    if (*title)
        checkTitle(**title);
    for (const Id3v2Reads &reads : kReads) {
        const SysResult<std::optional<Id3v2Title>> again = readTitle(file, reads);
        KELVARO_CHECK(again && *again == *title);
    }

    const SysResult<std::optional<Id3v2Title>> failed = readTitle(file, {}, MemoryFileSystem::Fault::Read);
    KELVARO_CHECK(size < 10 ? failed && !*failed : !failed && failed.error() == EIO);
    return 0;
}
