// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"
#include "engine/id3v2title.h"
#include "engine/posixfs.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvaro::engine {
void PrintTo(const Id3v2Title &title, std::ostream *os)
{
    *os << (title.encoding == Id3v2Title::Encoding::Latin1 ? "Latin1 " : "Unicode ")
        << ::testing::PrintToString(title.bytes);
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
// just after it, and the real one: none may change what is found.
constexpr std::size_t kFirstReads[] = {0, 1, 10, 11, 16, 23, 64, 200, 300, 321, kId3v2FirstRead};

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

    SysResult<FileState> open(const Folder &folder, const std::string &name) override
    {
        ++otherCalls;
        return inner().open(folder, name);
    }
    SysResult<std::size_t> readAt(std::int64_t offset, char *buffer, std::size_t n) override
    {
        reads.push_back({offset, n});
        if (std::ssize(reads) == failRead)
            return SysStatus::failure(EIO);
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

    // `claimedSize` stands in for the size the slot reported, to show what a huge file would cost.
    Reading read(std::size_t firstRead, int failRead = 0, std::optional<std::int64_t> claimedSize = {}) const
    {
        RecordingFileSystem fs;
        fs.failRead = failRead;
        const SysResult<Folder> folder = fs.openFolder(m_dir.path());
        ReadSlot slot(fs);
        const SysResult<FileState> opened = folder ? slot.open(*folder, "song.mp3") : folder.status();
        if (!opened)
            throw std::runtime_error("cannot open the generated file");
        fs.otherCalls = 0;
        Reading reading{readId3v2Title(fs, claimedSize.value_or(opened->size), firstRead), fs.reads, fs.otherCalls};
        EXPECT_TRUE(slot.close()) << "the reader left the slot as it found it";
        return reading;
    }

private:
    TempDir m_dir;
};

// The title found with every first read of kFirstReads, which must all agree.
Title titleIn(const std::string &file)
{
    const SongFile song(file);
    Title found;
    for (std::size_t firstRead : kFirstReads) {
        SCOPED_TRACE("first read of " + std::to_string(firstRead) + " bytes");
        const Reading reading = song.read(firstRead);
        EXPECT_TRUE(reading.title) << "errno " << reading.title.error();
        if (!reading.title)
            return std::nullopt;
        if (firstRead == kFirstReads[0])
            found = *reading.title;
        EXPECT_EQ(*reading.title, found);
    }
    return found;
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
    grouped3.flags = frameflags::kGrouped23;
    Id3Frame grouped4 = grouped3;
    grouped4.flags = frameflags::kGrouped24;
    Id3Frame withLength = title(1, utf16Title);
    withLength.data.insert(0, synchsafe(static_cast<std::uint32_t>(withLength.data.size())));
    withLength.flags = frameflags::kDataLength24;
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
    undefinedFrameFlag.flags = frameflags::kDataLength24;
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
    const Id3Frame compressed3{.id = "TIT2", .data = zlibTitle, .flags = frameflags::kCompressed23};
    const Id3Frame compressed4{.id = "TIT2",
                               .data = synchsafe(7) + zlibTitle.substr(4),
                               .flags = frameflags::kCompressed24 | frameflags::kDataLength24};
    // Frames flagged so whose bytes would read as a title were the flag ignored.
    const Id3Frame flaggedCompressed{.id = "TIT2",
                                     .data = synchsafe(5) + textData(0, "Song"),
                                     .flags = frameflags::kCompressed24 | frameflags::kDataLength24};
    const std::string method(1, '\0');
    const Id3Frame encrypted3{.id = "TIT2", .data = method + "Secret", .flags = frameflags::kEncrypted23};
    const Id3Frame encrypted4{.id = "TIT2", .data = method + "Secret", .flags = frameflags::kEncrypted24};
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
         tagged(3, {Id3Frame{.id = "TIT2", .data = textData(0, "Song"), .flags = frameflags::kCompressed23}}),
         std::nullopt},
        {"2.4, data length flag on too few bytes for one",
         tagged(4, {Id3Frame{.id = "TIT2", .data = textData(0, "S"), .flags = frameflags::kDataLength24}}),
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

TEST(Id3v2Title, ReadsOnlyTheTagThroughTheSlot)
{
    const std::string small = id3v2Tag({.version = 4, .frames = {artist(), title(0, "Song")}}) + mp3WithoutTag(8000);
    const std::string titleFirst = tagged(3, {title(0, "Song"), picture(10000)});
    const std::string pictureFirst = tagged(3, {picture(10000), title(0, "Song")});
    const auto tagEnd =
        static_cast<std::int64_t>(id3v2Tag({.version = 3, .frames = {picture(10000), title(0, "Song")}}).size());
    using Read = RecordingFileSystem::Read;
    // A tag of one frame and no title that ends where the first read does.
    const std::string fillsFirstRead =
        id3v2Tag({.version = 3, .frames = {textFrame("TPE1", 0, std::string(kId3v2FirstRead - 21, 'a'))}}) +
        mp3WithoutTag(1000);
    struct ReadCase
    {
        const char *what;
        std::string file;
        std::vector<Read> want;
        std::optional<std::int64_t> claimedSize = std::nullopt; // what the slot said the size was
    } cases[] = {
        {"a small tag: one read", small, {{0, kId3v2FirstRead}}},
        {"a file smaller than the first read", small.substr(0, 100), {{0, 100}}},
        {"the title in the first read", titleFirst, {{0, kId3v2FirstRead}}},
        {"the title further in: the rest of the tag, no more",
         pictureFirst,
         {{0, kId3v2FirstRead}, {std::int64_t(kId3v2FirstRead), std::size_t(tagEnd) - kId3v2FirstRead}}},
        {"no tag", mp3WithTag(titleField("Song"), 8000), {{0, kId3v2FirstRead}}},
        {"shorter than a tag header", "ID3\x04", {}},
        {"shorter than a tag header after it was opened", "ID3\x04", {{0, 100}}, 100},
        {"a tag that ends with the first read", fillsFirstRead, {{0, kId3v2FirstRead}}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = SongFile(c.file).read(kId3v2FirstRead, 0, c.claimedSize);
        ASSERT_TRUE(reading.title);
        EXPECT_EQ(reading.reads, c.want);
        EXPECT_EQ(reading.otherCalls, 0) << "the reader only reads: no open, close or move";
    }
}

TEST(Id3v2Title, DamagedSizesCostABoundedRead)
{
    // The header claims 200 MB, its title frame gigabytes, and the slot a file of 1 GB: still one read of the
    // first kId3v2MaxTagBytes of the tag follows the first.
    Id3Frame gigabytes = title(0, "Song");
    gigabytes.sizeField = 0xFFFFFFFF;
    const std::string claims = tagged({.version = 4, .frames = {picture(100), gigabytes}, .sizeField = 200u << 20});
    const Reading reading = SongFile(claims).read(kId3v2FirstRead, 0, std::int64_t(1) << 30);
    ASSERT_TRUE(reading.title);
    EXPECT_EQ(*reading.title, std::nullopt);
    ASSERT_EQ(reading.reads.size(), 2u);
    EXPECT_EQ(reading.reads[1].offset + std::int64_t(reading.reads[1].bytes), std::int64_t(10 + kId3v2MaxTagBytes));

    // A file that shrank after it was opened: what could not be read is no part of the title.
    const std::string tag = id3v2Tag({.version = 4, .frames = {title(0, "Song" + std::string(5, '\0'))}});
    const Reading shrunk = SongFile(tag.substr(0, tag.size() - 5)).read(kId3v2FirstRead, 0, 1000);
    ASSERT_TRUE(shrunk.title);
    EXPECT_EQ(*shrunk.title, std::nullopt);

    // A real tag larger than what is read: a title within it is found, one beyond it is not.
    const Id3Frame big = picture(kId3v2MaxTagBytes);
    EXPECT_EQ(titleIn(tagged(3, {title(0, "Song"), big})), latin1("Song"));
    EXPECT_EQ(titleIn(tagged(3, {big, title(0, "Song")})), std::nullopt);
}

TEST(Id3v2Title, ReadFailureIsTheErrnoNotNone)
{
    const std::string small = tagged(4, {title(0, "Song")});
    const std::string pictureFirst = tagged(3, {picture(10000), title(0, "Song")});
    struct FailCase
    {
        const char *what;
        std::string file;
        int failRead;
    } cases[] = {
        {"the first read of a tagged file", small, 1},
        {"the first read of a file without a tag", mp3WithoutTag(1000), 1},
        {"the read of the rest of the tag", pictureFirst, 2},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.what);
        const Reading reading = SongFile(c.file).read(kId3v2FirstRead, c.failRead);
        ASSERT_FALSE(reading.title);
        EXPECT_EQ(reading.title.error(), EIO);
        EXPECT_EQ(reading.otherCalls, 0);
    }
}
