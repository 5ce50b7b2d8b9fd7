// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"
#include "engine/id3v2title.h"
#include "engine/posixfs.h"
#include "engine/songname.h"
#include "engine/titlelookup.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvaro::engine {
void PrintTo(const Id3v2Title &title, std::ostream *os)
{
    *os << (title.encoding == Id3v2Title::Encoding::Latin1 ? "Latin1 " : "Unicode ")
        << ::testing::PrintToString(title.bytes);
}
void PrintTo(const SongTitle &title, std::ostream *os)
{
    static constexpr const char *kKinds[] = {"Title", "NoTag", "Empty", "NotText"};
    *os << kKinds[static_cast<int>(title.kind)] << " " << ::testing::PrintToString(title.text);
}
} // namespace kelvaro::engine

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

using Title = std::optional<Id3v2Title>;

// 爱你一万年 in GBK.
const std::string kGbkTitle = "\xB0\xAE\xC4\xE3\xD2\xBB\xCD\xF2\xC4\xEA";
const std::string kLe = "\xFF\xFE"; // byte order marks
const std::string kBe = "\xFE\xFF";

// First reads that cut the tag at many places, among them inside the frame of TagLayouts' plain 2.4 size and
// just after it, and the real one; reads ahead of a byte or a few, which cut every frame after the first read
// at every place; and one read of the whole of most test files: none may change what is found.
constexpr Id3v2Reads kReads[] = {
    {0},
    {1},
    {10},
    {11},
    {16},
    {23},
    {64},
    {200},
    {300},
    {321},
    {kId3v2FirstRead},
    {10, 1},
    {11, 2},
    {16, 7},
    {64, 3},
    {300, 64},
    {kId3v2FirstRead, 100},
    {std::size_t(16) << 20},
};

Id3v2Title latin1(std::string bytes)
{
    return {Id3v2Title::Encoding::Latin1, std::move(bytes)};
}

Id3v2Title unicode(std::string utf8)
{
    return {Id3v2Title::Encoding::Unicode, std::move(utf8)};
}

// A tag in front of audio and an ID3v1 tag, as in the files the tool renames.
std::string tagged(const Id3Tag &tag)
{
    return id3v2Tag(tag) + mp3WithTag(titleField("v1 title"), 300);
}

std::string tagged(int version, std::vector<Id3Frame> frames)
{
    return tagged(Id3Tag{.version = version, .frames = std::move(frames)});
}

Id3Frame title(std::uint8_t encoding, std::string_view text)
{
    return textFrame("TIT2", encoding, text);
}

// Ten zero bytes where a frame would start.
const Id3Frame kPadding{.id = std::string(4, '\0'), .data = "", .sizeField = 0};

Id3Frame artist()
{
    return textFrame("TPE1", 0, "Artist");
}

// Binary data with the bytes unsynchronisation changes, as a cover picture has.
Id3Frame picture(std::size_t bytes)
{
    std::string data("\0image/jpeg\0\x03\0", 14);
    for (std::size_t i = 0; data.size() < bytes; ++i)
        data += static_cast<char>(i % 3 == 0 ? 0xFF : 0xE0 + i % 32);
    return Id3Frame{.id = "APIC", .data = data};
}

// The cover a shop or a phone puts in front of the title frame that a later tagger appends.
const Id3Frame &cover()
{
    static const Id3Frame frame = picture(std::size_t(5) << 20);
    return frame;
}

// `count` frames of `bytes` bytes each after their headers, none of them the title.
std::vector<Id3Frame> otherFrames(std::size_t count, std::size_t bytes)
{
    return std::vector<Id3Frame>(count, Id3Frame{.id = "TXXX", .data = textData(0, std::string(bytes - 1, 'x'))});
}

std::vector<Id3Frame> then(std::vector<Id3Frame> frames, Id3Frame last)
{
    frames.push_back(std::move(last));
    return frames;
}

// The real file system, recording what is asked of it; the read numbered `failRead` (from 1) fails with EIO.
class RecordingFileSystem : public ForwardingFileSystem
{
public:
    struct Read
    {
        std::int64_t offset = 0;
        std::size_t bytes = 0;
        friend bool operator==(const Read &, const Read &) = default;
        friend std::ostream &operator<<(std::ostream &os, const Read &read)
        {
            return os << "{" << read.offset << ", " << read.bytes << "}";
        }
    };

    RecordingFileSystem() : ForwardingFileSystem(std::make_unique<PosixFileSystem>()) {}

    std::vector<Read> reads;
    int otherCalls = 0; // opens, closes and moves
    int failRead = 0;

    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override
    {
        ++otherCalls;
        return inner().open(slot, folder, name);
    }
    SysResult<std::size_t> readAt(unsigned slot, std::int64_t offset, char *buffer, std::size_t n) override
    {
        reads.push_back({offset, n});
        if (std::ssize(reads) == failRead)
            return SysStatus::failure(EIO);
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
};

struct Reading
{
    SysResult<Title> title = Title();
    std::vector<RecordingFileSystem::Read> reads;
    int otherCalls = 0;
};

// One generated file in a temporary folder, read as the engine reads it: opened into the slot, read, closed.
class SongFile
{
public:
    explicit SongFile(const std::string &bytes) { m_dir.write("song.mp3", bytes); }

    // A file of `size` bytes, zeros but for `pieces` at their offsets, written sparse: a tag of hundreds of
    // megabytes takes no room.
    SongFile(const std::vector<std::pair<std::int64_t, std::string>> &pieces, std::int64_t size)
    {
        const std::string path = m_dir.write("song.mp3", "");
        std::ofstream out(path, std::ios::binary);
        for (const auto &[offset, bytes] : pieces) {
            out.seekp(offset);
            out << bytes;
        }
        out.close();
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
        if (!out)
            throw std::runtime_error("cannot write the sparse file");
    }

    // `claimedSize` stands in for the size the slot reported, to show what a huge file would cost.
    Reading read(Id3v2Reads reads = {}, int failRead = 0, std::optional<std::int64_t> claimedSize = {}) const
    {
        return opened([&](RecordingFileSystem &fs, ReadSlot &file, std::int64_t size) {
            fs.failRead = failRead;
            return Reading{readId3v2Title(file, claimedSize.value_or(size), reads), fs.reads, fs.otherCalls};
        });
    }

    // The title a preview gives the file.
    SongTitle title(bool preferId3v2) const
    {
        const SysResult<SongTitle> title = opened([&](RecordingFileSystem &, ReadSlot &file, std::int64_t size) {
            return readTitle(file, size, preferId3v2);
        });
        EXPECT_TRUE(title) << "errno " << title.error();
        return title ? *title : SongTitle();
    }

private:
    // What `read` gives with the file open in the slot of a recording file system.
    template <typename Read>
    std::invoke_result_t<const Read &, RecordingFileSystem &, ReadSlot &, std::int64_t> opened(const Read &read) const
    {
        RecordingFileSystem fs;
        const SysResult<Folder> folder = fs.openFolder(m_dir.path());
        ReadSlot slot(fs);
        const SysResult<FileState> state = folder ? slot.open(*folder, "song.mp3") : folder.status();
        if (!state)
            throw std::runtime_error("cannot open the generated file");
        fs.otherCalls = 0;
        auto result = read(fs, slot, state->size);
        EXPECT_TRUE(slot.close()) << "the reader left the slot as it found it";
        return result;
    }

    TempDir m_dir;
};

// The title found with every way of reading of kReads, which must all agree.
Title titleIn(const SongFile &song)
{
    Title found;
    for (const Id3v2Reads &reads : kReads) {
        SCOPED_TRACE("first read of " + std::to_string(reads.first) + " bytes, then " + std::to_string(reads.ahead));
        const Reading reading = song.read(reads);
        EXPECT_TRUE(reading.title) << "errno " << reading.title.error();
        if (!reading.title)
            return std::nullopt;
        if (&reads == &kReads[0])
            found = *reading.title;
        EXPECT_EQ(*reading.title, found);
    }
    return found;
}

Title titleIn(const std::string &file)
{
    return titleIn(SongFile(file));
}

struct Case
{
    const char *what;
    std::string file;
    Title want;
};

void expectTitles(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(titleIn(c.file), c.want);
    }
}

} // namespace

TEST(Id3v2Title, EachVersionAndEncoding)
{
    expectTitles({
        {"2.2, Latin-1", tagged(2, {textFrame("TT2", 0, "Song")}), latin1("Song")},
        {"2.3, Latin-1", tagged(3, {title(0, "Song")}), latin1("Song")},
        {"2.4, Latin-1", tagged(4, {title(0, "Song")}), latin1("Song")},
        {"GBK under Latin-1 comes back as stored", tagged(3, {title(0, kGbkTitle)}), latin1(kGbkTitle)},
        {"Latin-1 above 0x7F is not decoded", tagged(4, {title(0, "Caf\xE9")}), latin1("Caf\xE9")},
        {"2.2, UTF-16", tagged(2, {textFrame("TT2", 1, kLe + utf16("爱你一万年", false))}), unicode("爱你一万年")},
        {"2.3, UTF-16 little-endian", tagged(3, {title(1, kLe + utf16("爱你一万年", false))}), unicode("爱你一万年")},
        {"2.3, UTF-16 big-endian", tagged(3, {title(1, kBe + utf16("爱你一万年", true))}), unicode("爱你一万年")},
        {"2.4, UTF-16 beyond the BMP", tagged(4, {title(1, kLe + utf16("a🎵b", false))}), unicode("a🎵b")},
        {"2.4, UTF-16BE", tagged(4, {title(2, utf16("爱你一万年", true))}), unicode("爱你一万年")},
        {"2.4, UTF-16BE after a BOM", tagged(4, {title(2, kBe + utf16("歌", true))}), unicode("歌")},
        {"2.4, UTF-8", tagged(4, {title(3, "爱你一万年")}), unicode("爱你一万年")},
        {"2.4, UTF-8 after a BOM", tagged(4, {title(3, "\xEF\xBB\xBF歌")}), unicode("歌")},
        {"iTunes' 2.2 frame in a 2.3 tag", tagged(3, {textFrame(std::string("TT2\0", 4), 0, "Song")}), latin1("Song")},
    });
}

TEST(Id3v2Title, FirstStringUpToItsTerminator)
{
    const std::string nul(1, '\0');
    const std::string nul2(2, '\0');
    expectTitles({
        {"Latin-1, two strings", tagged(4, {title(0, "First" + nul + "Second")}), latin1("First")},
        {"Latin-1, terminated", tagged(3, {title(0, "Song" + nul)}), latin1("Song")},
        {"UTF-16, two strings", tagged(4, {title(1, kLe + utf16("A", false) + nul2 + utf16("B", false))}),
         unicode("A")},
        // U+4100 after "A": 41 00 00 41, whose middle zeros are no terminator.
        {"UTF-16, zeros across two units", tagged(4, {title(1, kLe + utf16("A䄀", false))}), unicode("A䄀")},
        {"UTF-16, a stray byte after the terminator", tagged(3, {title(1, kLe + utf16("A", false) + nul2 + "B")}),
         unicode("A")},
        {"UTF-16BE, two strings", tagged(4, {title(2, utf16("A", true) + nul2 + utf16("B", true))}), unicode("A")},
        {"UTF-8, two strings", tagged(4, {title(3, "一" + nul + "二")}), unicode("一")},
        {"empty first string", tagged(4, {title(0, nul + "Second")}), std::nullopt},
    });
}

TEST(Id3v2Title, TagLayouts)
{
    const std::string ff = "\xFF\xE0\xFF"
                           "A"; // Latin-1 bytes that unsynchronisation changes, and one it keeps
    const std::string utf16Title = kLe + utf16("爱你一万年", false);
    Id3Frame grouped3 = title(0, "Song");
    grouped3.data.insert(0, "\x07");
    grouped3.flags = id3v2flags::kGrouped23;
    Id3Frame grouped4 = grouped3;
    grouped4.flags = id3v2flags::kGrouped24;
    Id3Frame withLength = title(1, utf16Title);
    withLength.data.insert(0, synchsafe(static_cast<std::uint32_t>(withLength.data.size())));
    withLength.flags = id3v2flags::kDataLength24;
    Id3Frame ownUnsynchronisation = title(0, ff);
    ownUnsynchronisation.unsynchronised = true;
    // 2.4 sizes, synchsafe or plain as iTunes wrote them. 300 is 00 00 01 2C, which as synchsafe is 172: in the
    // plain-sized frame, 172 bytes on lies what would read as a frame of one byte with a name that is none.
    Id3Frame plainSize =
        textFrame("TPE1", 0, std::string(171, 'a') + std::string("aaaa\0\0\0\x01", 8) + std::string(120, 'a'));
    plainSize.sizeField = 300;
    Id3Frame synchsafeSize = textFrame("TPE1", 0, std::string(171, 'a'));
    synchsafeSize.sizeField = 300;
    const Id3Frame capitals = textFrame("TALB", 0, std::string(200, 'A')); // a name where 300 would end
    Id3Frame topBitSize = textFrame("TPE1", 0, std::string(199, 'a'));
    topBitSize.sizeField = 200;            // 00 00 00 C8, no synchsafe number
    const std::string longTitle(200, 'x'); // synchsafe 00 00 01 49, plain 329
    const std::string bigExtended = std::string("ID3\x04\0\x40", 6) + synchsafe(215) + synchsafe(200) +
                                    std::string("\x01\0", 2) + std::string(194, '\0') +
                                    id3v2Tag({.version = 4, .frames = {title(0, "Song")}}).substr(10) + "audio";
    Id3Frame undefinedFrameFlag = title(0, "Song");
    undefinedFrameFlag.flags = id3v2flags::kDataLength24;
    const Id3Frame empty{.id = "TPE1", .data = ""};
    std::string undefinedFlag = id3v2Tag({.version = 3, .frames = {title(0, "Song")}});
    undefinedFlag[5] = 0x10;

    expectTitles({
        {"after other frames", tagged(3, {artist(), picture(200), title(0, "Song")}), latin1("Song")},
        {"after a frame of no bytes", tagged(4, {empty, title(0, "Song")}), latin1("Song")},
        {"2.4, after a plain size (iTunes)", tagged(4, {plainSize, title(0, "Song")}), latin1("Song")},
        {"2.4, after a synchsafe size above 127 that a frame follows",
         tagged(4, {synchsafeSize, title(0, "Song"), capitals}), latin1("Song")},
        {"2.4, after a size with a top bit set", tagged(4, {topBitSize, title(0, "Song")}), latin1("Song")},
        {"2.4, a title above 127 bytes before padding",
         tagged({.version = 4, .frames = {title(0, longTitle)}, .padding = 50}), latin1(longTitle)},
        {"2.4, an extended header of 200 bytes", bigExtended, latin1("Song")},
        {"2.2, after a frame of 70000 bytes",
         tagged(2, {Id3Frame{.id = "PIC", .data = std::string(70000, 'p')}, textFrame("TT2", 0, "Song")}),
         latin1("Song")},
        {"2.3, the flag 2.4 gives the data length", tagged(3, {undefinedFrameFlag}), latin1("Song")},
        {"before padding", tagged({.version = 3, .frames = {title(0, "Song")}, .padding = 500}), latin1("Song")},
        {"beyond the first read", tagged(3, {picture(10000), title(0, "Song")}), latin1("Song")},
        {"2.2, unsynchronised",
         tagged({.version = 2, .frames = {textFrame("TT2", 0, ff), artist()}, .unsynchronised = true}), latin1(ff)},
        {"2.3, unsynchronised",
         tagged({.version = 3, .frames = {picture(100), title(0, ff), artist()}, .unsynchronised = true}), latin1(ff)},
        {"2.3, unsynchronised UTF-16 holding 0xFF 0x00",
         tagged({.version = 3, .frames = {title(1, kLe + utf16("ÿ爱", false))}, .unsynchronised = true}),
         unicode("ÿ爱")},
        {"2.4, unsynchronised",
         tagged({.version = 4, .frames = {picture(100), title(0, ff), artist()}, .unsynchronised = true}), latin1(ff)},
        {"2.4, only the frame unsynchronised", tagged(4, {ownUnsynchronisation}), latin1(ff)},
        {"2.4, data length indicator", tagged({.version = 4, .frames = {withLength}, .unsynchronised = true}),
         unicode("爱你一万年")},
        {"2.3, group symbol", tagged(3, {grouped3}), latin1("Song")},
        {"2.4, group symbol", tagged(4, {grouped4}), latin1("Song")},
        // Title last and no padding: where miscounting the extended header or the footer loses it.
        {"2.3, extended header",
         tagged({.version = 3, .frames = {artist(), title(0, "Song")}, .extendedHeader = ExtendedHeader::Plain}),
         latin1("Song")},
        {"2.3, extended header with CRC, unsynchronised",
         tagged({.version = 3,
                 .frames = {artist(), title(0, ff)},
                 .unsynchronised = true,
                 .extendedHeader = ExtendedHeader::WithCrc}),
         latin1(ff)},
        {"2.4, extended header",
         tagged({.version = 4, .frames = {artist(), title(0, "Song")}, .extendedHeader = ExtendedHeader::Plain}),
         latin1("Song")},
        {"2.4, extended header with CRC",
         tagged({.version = 4, .frames = {artist(), title(0, "Song")}, .extendedHeader = ExtendedHeader::WithCrc}),
         latin1("Song")},
        {"2.4, footer", tagged({.version = 4, .frames = {artist(), title(0, "Song")}, .footer = true}), latin1("Song")},
        {"tag is the whole file", id3v2Tag({.version = 4, .frames = {title(0, "Song")}, .footer = true}),
         latin1("Song")},
        {"2.3 tag with the flag 2.4 uses for a footer is the whole file", undefinedFlag, latin1("Song")},
        {"second title frame", tagged(4, {title(0, "One"), title(0, "Two")}), latin1("One")},
        {"zeros inside a frame are no padding",
         tagged(4, {Id3Frame{.id = "TPE1", .data = textData(0, "x") + std::string(20, '\0')}, title(0, "Song")}),
         latin1("Song")},
    });
}

TEST(Id3v2Title, DamageOrAbsenceGivesNone)
{
    const std::string header4("ID3\x04\0\0", 6);
    Id3Frame gigabytes = title(0, "Song");
    gigabytes.sizeField = 0xFFFFFFFF;
    Id3Frame pastTheTag = title(0, "Song");
    pastTheTag.sizeField = 6; // one byte into the audio
    Id3Frame zeroSize = title(0, "Song");
    zeroSize.sizeField = 0;
    // The frame holds zlib's form of "\0Hidden", after its length.
    const std::string zlibTitle("\0\0\0\x07\x78\x9C\x63\xF0\xC8\x4C\x49\x49\xCD\x03\x00\x07\xB8\x02\x4D", 19);
    const Id3Frame compressed3{.id = "TIT2", .data = zlibTitle, .flags = id3v2flags::kCompressed23};
    const Id3Frame compressed4{.id = "TIT2",
                               .data = synchsafe(7) + zlibTitle.substr(4),
                               .flags = id3v2flags::kCompressed24 | id3v2flags::kDataLength24};
    // Frames flagged so whose bytes would read as a title were the flag ignored.
    const Id3Frame flaggedCompressed{.id = "TIT2",
                                     .data = synchsafe(5) + textData(0, "Song"),
                                     .flags = id3v2flags::kCompressed24 | id3v2flags::kDataLength24};
    const std::string method(1, '\0');
    const Id3Frame encrypted3{.id = "TIT2", .data = method + "Secret", .flags = id3v2flags::kEncrypted23};
    const Id3Frame encrypted4{.id = "TIT2", .data = method + "Secret", .flags = id3v2flags::kEncrypted24};
    // 2.2's compression flag over bytes that would read as an extended header and a title.
    const std::string compressed22 = std::string("ID3\x02\0\x40", 6) + synchsafe(17) +
                                     std::string("\0\0\0\x06\0\0", 6) + std::string("TT2\0\0\x05\0Song", 11) + "audio";
    const std::string song = id3v2Tag({.version = 4, .frames = {title(0, "Song")}});
    std::string badSizeByte = song;
    badSizeByte[9] |= '\x80'; // what is left without the top bit is the real size
    std::string version5 = song;
    version5[3] = 5;
    std::string version1 = song;
    version1[3] = 1;
    std::string notId3 = song;
    notId3[2] = '4';
    std::string hugeExtended =
        id3v2Tag({.version = 4, .frames = {title(0, "Song")}, .extendedHeader = ExtendedHeader::Plain});
    hugeExtended[12] = 1;
    const std::string footed = id3v2Tag({.version = 4, .frames = {title(0, "Song")}, .footer = true});
    const std::string nul2(2, '\0');

    expectTitles({
        {"ID3v1 only", mp3WithTag(titleField("Song")), std::nullopt},
        {"empty file", "", std::nullopt},
        {"shorter than a header", header4.substr(0, 5), std::nullopt},
        {"a header and nothing else", header4 + synchsafe(0), std::nullopt},
        {"tag not at the start", mp3WithoutTag(100) + song, std::nullopt},
        {"no title frame", tagged(4, {artist()}), std::nullopt},
        {"version 5", version5, std::nullopt},
        {"version 1", version1, std::nullopt},
        {"marker not ID3", notId3, std::nullopt},
        {"size byte of 0x80", badSizeByte, std::nullopt},
        {"size one byte more than the file", id3v2Tag({.version = 4, .frames = {title(0, "Song")}, .sizeField = 16}),
         std::nullopt},
        {"size larger than the file", tagged({.version = 4, .frames = {title(0, "Song")}, .sizeField = 100000}),
         std::nullopt},
        {"cut in the title frame", song.substr(0, song.size() - 2), std::nullopt},
        {"cut after the title frame",
         id3v2Tag({.version = 3, .frames = {title(0, "Song")}, .padding = 50}).substr(0, 40), std::nullopt},
        {"footer cut off", footed.substr(0, footed.size() - 1), std::nullopt},
        {"frame of gigabytes", tagged(3, {gigabytes}), std::nullopt},
        {"2.4 frame of gigabytes", tagged(4, {gigabytes}), std::nullopt},
        {"frame past the tag's end", tagged(4, {pastTheTag}), std::nullopt},
        {"zero-sized title", tagged(4, {zeroSize, artist()}), std::nullopt},
        {"only the encoding byte", tagged(4, {title(0, "")}), std::nullopt},
        {"terminator only", tagged(4, {title(0, std::string(1, '\0'))}), std::nullopt},
        {"unknown encoding", tagged(4, {title(4, "Song")}), std::nullopt},
        {"UTF-16 without a BOM", tagged(3, {title(1, utf16("Song", false))}), std::nullopt},
        {"UTF-16, broken BOM", tagged(3, {title(1, "\xFF\xFF" + utf16("Song", false))}), std::nullopt},
        {"UTF-16, half a BOM", tagged(3, {title(1, "\xFF")}), std::nullopt},
        {"UTF-16, BOM only", tagged(3, {title(1, kLe)}), std::nullopt},
        {"UTF-16, BOM and terminator", tagged(3, {title(1, kLe + nul2)}), std::nullopt},
        {"UTF-16, odd length", tagged(4, {title(1, kLe + utf16("Song", false) + "x")}), std::nullopt},
        {"UTF-16BE, odd length", tagged(4, {title(2, utf16("Song", true).substr(1))}), std::nullopt},
        {"UTF-16, unpaired high surrogate", tagged(4, {title(2, std::string("\xD8\x3D\x00\x41", 4))}), std::nullopt},
        {"UTF-16, high surrogate at the end", tagged(4, {title(2, std::string("\x00\x41\xD8\x3D", 4))}), std::nullopt},
        {"UTF-16, lone low surrogate", tagged(4, {title(2, std::string("\xDF\xB5\x00\x41", 4))}), std::nullopt},
        {"UTF-8, invalid", tagged(4, {title(3, "a\xC3\x28")}), std::nullopt},
        {"UTF-8, overlong", tagged(4, {title(3, "\xC0\xAF")}), std::nullopt},
        {"2.3, compressed", tagged(3, {compressed3}), std::nullopt},
        {"2.4, compressed", tagged(4, {compressed4}), std::nullopt},
        {"2.4, flagged compressed", tagged(4, {flaggedCompressed}), std::nullopt},
        {"2.3, flagged compressed",
         tagged(3, {Id3Frame{.id = "TIT2", .data = textData(0, "Song"), .flags = id3v2flags::kCompressed23}}),
         std::nullopt},
        {"2.4, data length flag on too few bytes for one",
         tagged(4, {Id3Frame{.id = "TIT2", .data = textData(0, "S"), .flags = id3v2flags::kDataLength24}}),
         std::nullopt},
        {"2.3, encrypted", tagged(3, {encrypted3}), std::nullopt},
        {"2.4, encrypted", tagged(4, {encrypted4}), std::nullopt},
        {"2.2, compressed tag", compressed22, std::nullopt},
        {"extended header larger than the tag", hugeExtended, std::nullopt},
        {"2.4, a three-letter name with a NUL",
         tagged(4, {textFrame(std::string("TPE\0", 4), 0, "x"), title(0, "Song")}), std::nullopt},
        {"frame name not capitals and digits", tagged(4, {textFrame("TPe1", 0, "x"), title(0, "Song")}), std::nullopt},
        {"title after padding", tagged(4, {artist(), kPadding, title(0, "Song")}), std::nullopt},
    });
}

TEST(Id3v2Title, FoundWhereverItLiesInTheTag)
{
    const std::string ff = "\xFF\xE0\xFF"
                           "A";
    Id3Frame cover22 = cover();
    cover22.id = "PIC";
    // A title of the bytes that unsynchronisation changes, after a picture that has them all through.
    const Id3Tag unsynchronised{.version = 3, .frames = {picture(20000), title(0, ff)}, .unsynchronised = true};
    expectTitles({
        {"2.3, after a 5 MiB cover", tagged(3, {artist(), cover(), title(0, "Song")}), latin1("Song")},
        {"2.4, after a 5 MiB cover", tagged(4, {artist(), cover(), title(0, "Song")}), latin1("Song")},
        {"2.2, after a 5 MiB cover", tagged(2, {cover22, textFrame("TT2", 0, "Song")}), latin1("Song")},
        {"2.4, after a 5 MiB cover, with padding and a footer",
         tagged({.version = 4, .frames = {cover(), title(0, "Song")}, .footer = true, .padding = 2048}),
         latin1("Song")},
        {"2.3, unsynchronised as a whole, after a picture", tagged(unsynchronised), latin1(ff)},
        {"2.3, after 600 small frames", tagged(3, then(otherFrames(600, 30), title(0, "Song"))), latin1("Song")},
        {"2.4, after 600 small frames", tagged(4, then(otherFrames(600, 30), title(0, "Song"))), latin1("Song")},
        {"2.2, after 600 small frames",
         tagged(2, then(std::vector<Id3Frame>(600, textFrame("TP1", 0, "Artist")), textFrame("TT2", 0, "Song"))),
         latin1("Song")},
        {"the last frame the walk reaches", tagged(3, then(otherFrames(kId3v2MaxFrames - 1, 1), title(0, "Song"))),
         latin1("Song")},
        {"past the frames the walk reaches", tagged(3, then(otherFrames(kId3v2MaxFrames, 1), title(0, "Song"))),
         std::nullopt},
    });
}

TEST(Id3v2Title, TitleMustEndWithinWhatIsReadOfItsFrame)
{
    const std::string nul(1, '\0');
    const std::string nul2(2, '\0');
    const std::size_t text = kId3v2MaxTitleBytes - 1; // the encoding byte takes the rest
    const std::string more(kId3v2MaxTitleBytes, 'b');
    const auto groupedTitle = [](const std::string &utf16Text) {
        return Id3Frame{.id = "TIT2", .data = "\x07" + textData(1, utf16Text), .flags = id3v2flags::kGrouped24};
    };
    // A title frame longer than the bound whose end lies past the tag's: its size counts the padding after it
    // and one byte more.
    Id3Frame pastTheTag = title(0, "Song" + nul + more);
    pastTheTag.sizeField = static_cast<std::uint32_t>(pastTheTag.data.size() + 101);
    expectTitles({
        {"a title that fills the bound", tagged(3, {title(0, std::string(text, 'a'))}), latin1(std::string(text, 'a'))},
        {"a title one byte longer", tagged(3, {title(0, std::string(text + 1, 'a'))}), std::nullopt},
        {"a terminator as the bound's last byte", tagged(3, {title(0, std::string(text - 1, 'a') + nul + more)}),
         latin1(std::string(text - 1, 'a'))},
        {"a terminator just past the bound", tagged(3, {title(0, std::string(text, 'a') + nul + more)}), std::nullopt},
        {"more strings after the title", tagged(4, {title(0, "Song" + nul + more), artist()}), latin1("Song")},
        {"UTF-8 past the bound", tagged(4, {title(3, std::string(text + 1, 'a'))}), std::nullopt},
        {"UTF-16 ending within the bound", tagged(4, {title(1, kLe + utf16("Song", false) + nul2 + more)}),
         unicode("Song")},
        {"UTF-16 past the bound", tagged(4, {title(1, kLe + utf16(std::string(text, 'a'), false))}), std::nullopt},
        {"UTF-16BE past the bound", tagged(4, {title(2, utf16(std::string(text, 'a'), true))}), std::nullopt},
        // A group symbol before the encoding byte leaves the bound on a whole UTF-16 character.
        {"UTF-16 past the bound, cut on a whole character",
         tagged(4, {groupedTitle(kLe + utf16(std::string(text, 'a'), false))}), std::nullopt},
        {"UTF-16 ending on the bound's last character",
         tagged(4, {groupedTitle(kLe + utf16(std::string(2045, 'a'), false) + nul2 + more)}),
         unicode(std::string(2045, 'a'))},
        {"2.4, unsynchronised, ending within the bound",
         tagged({.version = 4, .frames = {title(0, "\xFF" + nul + more)}, .unsynchronised = true}), latin1("\xFF")},
        {"2.3, unsynchronised, ending within the bound",
         tagged({.version = 3, .frames = {title(0, "Song" + nul + more)}, .unsynchronised = true}), latin1("Song")},
        {"2.3, unsynchronised, the frame past the tag's end",
         tagged({.version = 3, .frames = {pastTheTag}, .unsynchronised = true, .padding = 100}), std::nullopt},
        {"2.3, the frame past the tag's end", tagged({.version = 3, .frames = {pastTheTag}, .padding = 100}),
         std::nullopt},
    });
}

TEST(Id3v2Title, FrameSizesThatLie)
{
    const auto lying = [](Id3Frame frame, std::int64_t by) {
        frame.sizeField = static_cast<std::uint32_t>(std::int64_t(frame.data.size()) + by);
        return frame;
    };
    Id3Frame gigabytes = artist();
    gigabytes.sizeField = 0xFFFFFFFF;
    Id3Frame zero = artist();
    zero.sizeField = 0;
    const Id3Frame zeroCover{.id = "APIC", .data = "", .sizeField = 0};
    expectTitles({
        {"2.3, one byte too many", tagged(3, {lying(artist(), 1), title(0, "Song")}), std::nullopt},
        {"2.3, one byte too few", tagged(3, {lying(artist(), -1), title(0, "Song")}), std::nullopt},
        {"2.4, one byte too many", tagged(4, {lying(artist(), 1), title(0, "Song")}), std::nullopt},
        {"2.2, one byte too many", tagged(2, {lying(textFrame("TP1", 0, "A"), 1), textFrame("TT2", 0, "Song")}),
         std::nullopt},
        {"past the tag's end", tagged(3, {lying(artist(), 500), title(0, "Song")}), std::nullopt},
        {"past the file's end", tagged(3, {lying(artist(), 5000), title(0, "Song")}), std::nullopt},
        {"2.3, gigabytes", tagged(3, {gigabytes, title(0, "Song")}), std::nullopt},
        {"2.4, gigabytes", tagged(4, {gigabytes, title(0, "Song")}), std::nullopt},
        {"zero, with the frame's bytes after it", tagged(4, {zero, title(0, "Song")}), std::nullopt},
        {"zero, and true", tagged(3, {zeroCover, title(0, "Song")}), latin1("Song")},
        {"2.3, the title frame's, past the tag's end", tagged(3, {artist(), lying(title(0, "Song"), 1)}), std::nullopt},
    });
}

TEST(Id3v2Title, LargestTagTheFormatAllows)
{
    constexpr std::uint32_t kMaxTag = 0x0FFFFFFF; // the 28 bits of a synchsafe size
    constexpr std::int64_t kTagEnd = 10 + std::int64_t(kMaxTag);
    const std::string audio = mp3WithTag(titleField("v1 title"), 300);
    const std::int64_t fileSize = kTagEnd + std::ssize(audio);
    // A tag of the largest size: its first frame fills it up to `last`, which ends it.
    const auto filled = [&](int version, const Id3Frame &last) -> std::vector<std::pair<std::int64_t, std::string>> {
        const std::string lastBytes = id3v2Tag({.version = version, .frames = {last}}).substr(10);
        Id3Frame filler{.id = "APIC", .data = ""};
        const auto fillerBytes = static_cast<std::uint32_t>(kMaxTag - 10 - lastBytes.size());
        filler.sizeField = fillerBytes;
        std::string head = id3v2Tag({.version = version, .frames = {filler}, .sizeField = kMaxTag});
        if (version == 4)
            head.replace(14, 4, synchsafe(fillerBytes));
        return {{0, head}, {kTagEnd - std::ssize(lastBytes), lastBytes}, {kTagEnd, audio}};
    };
    const std::string titleFrame = id3v2Tag({.version = 3, .frames = {title(0, "Song")}}).substr(10);
    const std::string tooShort =
        id3v2Tag({.version = 4, .frames = {title(0, "Song")}, .sizeField = kMaxTag}) + mp3WithoutTag(8000);
    using Read = RecordingFileSystem::Read;
    const std::vector<Read> twoReads = {{0, kId3v2FirstRead}, {kTagEnd - std::ssize(titleFrame), titleFrame.size()}};

    struct LargeCase
    {
        const char *what;
        SongFile file;
        Title want;
        std::vector<Read> reads;
    } cases[] = {
        {"2.3, the title at its very end", SongFile(filled(3, title(0, "Song")), fileSize), latin1("Song"), twoReads},
        {"2.4, the title at its very end", SongFile(filled(4, title(0, "Song")), fileSize), latin1("Song"), twoReads},
        {"2.3, the title before endless padding",
         SongFile({{0, id3v2Tag({.version = 3, .frames = {title(0, "Song")}, .sizeField = kMaxTag})}, {kTagEnd, audio}},
                  fileSize),
         latin1("Song"),
         {{0, kId3v2FirstRead}}},
        {"2.4, no title before endless padding",
         SongFile({{0, id3v2Tag({.version = 4, .frames = {artist()}, .sizeField = kMaxTag})}, {kTagEnd, audio}},
                  fileSize),
         std::nullopt,
         {{0, kId3v2FirstRead}}},
        {"declared, in a file too short to hold it", SongFile(tooShort), std::nullopt, {{0, kId3v2FirstRead}}},
    };
    for (const LargeCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = c.file.read();
        ASSERT_TRUE(reading.title);
        EXPECT_EQ(*reading.title, c.want);
        EXPECT_EQ(reading.reads, c.reads);
        EXPECT_EQ(titleIn(c.file), c.want);
    }
}

TEST(Id3v2Title, ReadsOnlyTheTagThroughTheSlot)
{
    using Read = RecordingFileSystem::Read;
    const auto at = [](std::size_t offset, std::size_t bytes) { return Read{std::int64_t(offset), bytes}; };
    const std::string small = id3v2Tag({.version = 4, .frames = {artist(), title(0, "Song")}}) + mp3WithoutTag(8000);
    const std::string titleFirst = tagged(3, {title(0, "Song"), picture(10000)});
    // The title frame (15 bytes) after a picture frame of 10010 bytes: the second read takes the rest of the
    // tag from the picture's end. In 2.4 that read is the one that checks the cover's synchsafe size.
    const std::string pictureFirst = tagged(3, {picture(10000), title(0, "Song")});
    const std::string coverFirst = tagged(4, {cover(), title(0, "Song")});
    // Frames of 40 bytes: the first read holds 25 and a part of the 26th, whose header starts the next read
    // ahead; the title ends a tag of 200 (then 400) of them.
    const std::string frames200 = tagged(3, then(otherFrames(200, 30), title(0, "Song")));
    const std::string frames400 = tagged(3, then(otherFrames(400, 30), title(0, "Song")));
    // The title frame's header at 1000 in the first read, its 100 bytes past it.
    const std::string titleAcross =
        tagged(3, {textFrame("TPE1", 0, std::string(989, 'a')), title(0, std::string(99, 'b'))});
    // iTunes' plain 2.4 size 20000, whose synchsafe reading (10016) points into the frame: the read ahead there
    // finds no frame name, four bytes read at the plain size's end find one, and the walk goes on from there.
    const std::string plainSize =
        tagged(4, {Id3Frame{.id = "PRIV", .data = std::string(20000, 'p'), .sizeField = 20000}, title(0, "Song")});
    // A tag of one frame and no title that ends where the first read does.
    const std::string fillsFirstRead =
        id3v2Tag({.version = 3, .frames = {textFrame("TPE1", 0, std::string(kId3v2FirstRead - 21, 'a'))}}) +
        mp3WithoutTag(1000);
    const std::size_t k1 = kId3v2FirstRead;
    const std::size_t kA = kId3v2ReadAhead;
    const std::size_t coverEnd = 20 + cover().data.size();
    struct ReadCase
    {
        const char *what;
        std::string file;
        std::vector<Read> want;
        std::optional<std::int64_t> claimedSize = std::nullopt; // what the slot said the size was
    } cases[] = {
        {"a small tag: one read", small, {at(0, k1)}},
        {"a file smaller than the first read", small.substr(0, 100), {at(0, 100)}},
        {"the title in the first read", titleFirst, {at(0, k1)}},
        {"the title after a picture", pictureFirst, {at(0, k1), at(10020, 15)}},
        {"2.4, the title after a 5 MiB cover", coverFirst, {at(0, k1), at(coverEnd, 15)}},
        {"the title after 200 small frames", frames200, {at(0, k1), at(1050, 200 * 40 + 15 - 1040)}},
        {"the title after 400 small frames", frames400, {at(0, k1), at(1050, kA), at(9250, 400 * 40 + 15 - 9240)}},
        {"the title's bytes past the first read", titleAcross, {at(0, k1), at(1020, 100)}},
        {"2.4, after a plain size", plainSize, {at(0, k1), at(10036, kA), at(20020, 4), at(20020, 15)}},
        {"no tag", mp3WithTag(titleField("Song"), 8000), {at(0, k1)}},
        {"shorter than a tag header", "ID3\x04", {}},
        {"shorter than a tag header after it was opened", "ID3\x04", {at(0, 100)}, 100},
        {"a tag that ends with the first read", fillsFirstRead, {at(0, k1)}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = SongFile(c.file).read({}, 0, c.claimedSize);
        ASSERT_TRUE(reading.title);
        EXPECT_EQ(reading.reads, c.want);
        EXPECT_EQ(reading.otherCalls, 0) << "the reader only reads: no open, close or move";
    }

    // A tag unsynchronised as a whole has no frame to step over unread: it is read on, a piece at a time, up to
    // the end of its title frame and no further.
    const Id3Tag unsynchronised{
        .version = 3, .frames = {picture(30000), title(0, "Song"), picture(30000)}, .unsynchronised = true};
    const std::size_t titleEnd =
        10 + unsynchronise(id3v2Tag({.version = 3, .frames = {picture(30000), title(0, "Song")}}).substr(10)).size();
    const Reading through = SongFile(tagged(unsynchronised)).read();
    ASSERT_TRUE(through.title);
    EXPECT_EQ(*through.title, latin1("Song"));
    ASSERT_GE(through.reads.size(), 2u);
    for (std::size_t i = 1; i < through.reads.size(); ++i) {
        SCOPED_TRACE("read " + std::to_string(i));
        EXPECT_EQ(through.reads[i].offset, through.reads[i - 1].offset + std::int64_t(through.reads[i - 1].bytes));
        EXPECT_EQ(through.reads[i].bytes, kA);
    }
    EXPECT_GE(through.reads.back().offset + std::int64_t(kA), std::int64_t(titleEnd));
    EXPECT_LT(through.reads.back().offset, std::int64_t(titleEnd));
}

TEST(Id3v2Title, DamagedSizesCostABoundedRead)
{
    using Read = RecordingFileSystem::Read;
    // In a file of 1 GB, the header claims 200 MB and its title frame gigabytes: one read ahead of the title
    // frame, and the frame's size is weighed against the tag's without reading on.
    Id3Frame gigabytes = title(0, "Song");
    gigabytes.sizeField = 0xFFFFFFFF;
    const std::string claims = id3v2Tag({.version = 4, .frames = {picture(100), gigabytes}, .sizeField = 200u << 20});
    const Reading reading = SongFile({{0, claims}}, std::int64_t(1) << 30).read();
    ASSERT_TRUE(reading.title);
    EXPECT_EQ(*reading.title, std::nullopt);
    EXPECT_EQ(reading.reads, (std::vector<Read>{{0, kId3v2FirstRead}, {130, kId3v2ReadAhead}}));

    // A file that shrank after it was opened: what could not be read is no part of the title.
    const std::string tag = id3v2Tag({.version = 4, .frames = {title(0, "Song" + std::string(5, '\0'))}});
    const Reading shrunk = SongFile(tag.substr(0, tag.size() - 5)).read({}, 0, 1000);
    ASSERT_TRUE(shrunk.title);
    EXPECT_EQ(*shrunk.title, std::nullopt);
    EXPECT_EQ(shrunk.reads.size(), 1u) << "the first read found where the file ends";
    const Reading shrunkFar =
        SongFile(tagged(3, {picture(10000), title(0, "Song")}).substr(0, 10025)).read({}, 0, 20000);
    ASSERT_TRUE(shrunkFar.title);
    EXPECT_EQ(*shrunkFar.title, std::nullopt);
    // Cut past what is read of a long title frame but before its end, which the tag still claims.
    const std::string longTitle = tagged(3, {title(0, "Song" + std::string(1, '\0') + std::string(6000, 'b'))});
    const SongFile cutTitle(longTitle.substr(0, 20 + kId3v2MaxTitleBytes + 100));
    for (const Id3v2Reads &reads : {Id3v2Reads(), Id3v2Reads{std::size_t(1) << 20}}) {
        const Reading shrunkTitle = cutTitle.read(reads, 0, std::int64_t(longTitle.size()));
        ASSERT_TRUE(shrunkTitle.title);
        EXPECT_EQ(*shrunkTitle.title, std::nullopt) << "first read of " << reads.first;
    }
    // Cut inside a tag unsynchronised as a whole: the reads through it stop where the file does.
    const std::string unsynchronised =
        tagged({.version = 3, .frames = {picture(20000), title(0, "Song")}, .unsynchronised = true});
    const Reading shrunkWhole =
        SongFile(unsynchronised.substr(0, 5000)).read({1024, 1000}, 0, std::int64_t(unsynchronised.size()));
    ASSERT_TRUE(shrunkWhole.title);
    EXPECT_EQ(*shrunkWhole.title, std::nullopt);
    EXPECT_EQ(shrunkWhole.reads.size(), 5u);

    // Frames each a little longer than a read ahead: every one costs a read, and the walk stops at its bound.
    const std::string longWalk =
        tagged(3, then(otherFrames(kId3v2MaxFrames + 10, kId3v2ReadAhead + 1), title(0, "Song")));
    const Reading walked = SongFile(longWalk).read();
    ASSERT_TRUE(walked.title);
    EXPECT_EQ(*walked.title, std::nullopt);
    EXPECT_EQ(walked.reads.size(), kId3v2MaxFrames);
    for (const Read &read : walked.reads)
        EXPECT_LE(read.bytes, kId3v2ReadAhead);
}

TEST(Id3v2Title, ReadFailureIsTheErrnoNotNone)
{
    const std::string small = tagged(4, {title(0, "Song")});
    const std::string pictureFirst = tagged(3, {picture(10000), title(0, "Song")});
    const std::string plainSize =
        tagged(4, {Id3Frame{.id = "PRIV", .data = std::string(20000, 'p'), .sizeField = 20000}, title(0, "Song")});
    const std::string titleAcross =
        tagged(3, {textFrame("TPE1", 0, std::string(989, 'a')), title(0, std::string(99, 'b'))});
    const std::string unsynchronised =
        tagged({.version = 3, .frames = {picture(30000), title(0, "Song")}, .unsynchronised = true});
    struct FailCase
    {
        const char *what;
        std::string file;
        int failRead;
    } cases[] = {
        {"the first read of a tagged file", small, 1},
        {"the first read of a file without a tag", mp3WithoutTag(1000), 1},
        {"the read ahead after a picture", pictureFirst, 2},
        {"the read ahead at a synchsafe size's end", plainSize, 2},
        {"the four bytes at a plain size's end", plainSize, 3},
        {"the read of the title's bytes", titleAcross, 2},
        {"a read through a tag unsynchronised as a whole", unsynchronised, 3},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = SongFile(c.file).read({}, c.failRead);
        ASSERT_FALSE(reading.title);
        EXPECT_EQ(reading.title.error(), EIO);
        EXPECT_EQ(reading.otherCalls, 0);
    }
}

TEST(Id3v2Title, Latin1FramesReadAsGbkThenAsLatin1)
{
    const std::string tab = "Caf\xE9\tBar";
    struct TextCase
    {
        const char *what;
        Id3Frame frame;
        std::optional<std::string> v1; // the ID3v1 title field; nullopt for no ID3v1 tag
        SongTitle want;
    } cases[] = {
        {"GBK stays GBK", title(0, kGbkTitle), "v1 title", {"爱你一万年", TitleKind::Title}},
        {"Café, é as Latin-1 0xE9 ending the text", title(0, "Caf\xE9"), "v1 title", {"Café", TitleKind::Title}},
        {"Café au lait, 0xE9 before a byte that ends no GBK pair",
         title(0, "Caf\xE9 au lait"),
         "v1 title",
         {"Café au lait", TitleKind::Title}},
        {"Latin-1 above the GBK lead bytes",
         title(0, "\xFF"
                  "a"),
         "v1 title",
         {"ÿa", TitleKind::Title}},
        {"a no-break space after a byte that ends no GBK pair",
         title(0, "Caf\xE9 au\xA0lait"),
         "v1 title",
         {"Café au\u00A0lait", TitleKind::Title}},
        {"cleaned as a title is, after the Latin-1 reading",
         title(0, "Caf\xE9?"),
         "v1 title",
         {"Café", TitleKind::Title}},
        // GBK first: Latin-1 bytes that also form GBK characters read as GBK (FC 6C is 黮).
        {"Müller, whose ü and l form a GBK character", title(0, "M\xFCller"), "v1 title", {"M黮ler", TitleKind::Title}},
        // A tab is a control character in either reading, as in an ID3v1 title: no name is made of it.
        {"a tab: the ID3v1 title", title(0, tab), "v1 title", {"v1 title", TitleKind::Title}},
        {"an undefined GBK pair and a C1 control in Latin-1: the ID3v1 title",
         title(0, "a\x81 z"),
         "v1 title",
         {"v1 title", TitleKind::Title}},
        {"a C1 control ending the text: the ID3v1 title",
         title(0, "a\x85"),
         "v1 title",
         {"v1 title", TitleKind::Title}},
        {"UTF-8 with a control character: the ID3v1 title",
         title(3, "a\x01z"),
         "v1 title",
         {"v1 title", TitleKind::Title}},
        {"UTF-16 with a tab: the ID3v1 title",
         title(1, kLe + utf16("a\tz", false)),
         "v1 title",
         {"v1 title", TitleKind::Title}},
        {"not text, and no ID3v1 tag", title(0, tab), std::nullopt, {"", TitleKind::NotText}},
        {"not text, and an empty ID3v1 title", title(0, tab), "", {"", TitleKind::NotText}},
        {"not text, and an ID3v1 title that is not text either", title(0, tab), "a\tb", {"", TitleKind::NotText}},
        {"no title frame: the ID3v1 title", artist(), "v1 title", {"v1 title", TitleKind::Title}},
        {"no title frame and no ID3v1 tag", artist(), std::nullopt, {"", TitleKind::NoTag}},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string audio = c.v1 ? mp3WithTag(titleField(*c.v1), 300) : mp3WithoutTag(300);
        for (const int version : {3, 4}) {
            SCOPED_TRACE("version " + std::to_string(version));
            const SongFile song(id3v2Tag({.version = version, .frames = {artist(), c.frame}}) + audio);
            EXPECT_EQ(song.title(true), c.want);
        }
    }

    // With the setting off, the ID3v1 title alone counts.
    const SongFile cafe(tagged(4, {title(0, "Caf\xE9")}));
    EXPECT_EQ(cafe.title(false), (SongTitle{"v1 title", TitleKind::Title}));
    EXPECT_EQ(SongFile(tagged(4, {title(0, tab)})).title(false), (SongTitle{"v1 title", TitleKind::Title}));
}
