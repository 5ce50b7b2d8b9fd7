// SPDX-License-Identifier: MIT
#include "engine/id3v1title.h"
#include "engine/posixfs.h"
#include "engine/songname.h"
#include "tests/engine/faultyfs.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

const std::string kGe = gbk("歌"); // one double-byte character
const std::string kQu = gbk("曲");

std::string songOf(const std::string &bytes, Numbering mode = Numbering::None, std::int64_t serials = 0)
{
    TempDir dir;
    PosixFileSystem fs;
    return get_a_song_name(fs, dir.write("01.mp3", bytes), mode, serials);
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

TEST(SongName, TitleFieldIsTrimmedAsTheReadFoundIt)
{
    struct Case
    {
        const char *what;
        std::string field;
        std::string want;
    } cases[] = {
        {"NUL padding", titleField("abc", '\0'), "abc"},
        {"space padding is kept", titleField("abc", ' '), "abc" + std::string(27, ' ')},
        {"all NUL", titleField("", '\0'), ""},
        {"all spaces", titleField("", ' '), std::string(30, ' ')},
        {"NUL first", titleField(std::string("\0abc", 4), ' '), ""},
        {"two double-byte, NUL padding", titleField(kGe + kQu, '\0'), "歌曲"},
        {"two double-byte, space padding", titleField(kGe + kQu, ' '), "歌曲" + std::string(26, ' ')},
        {"fifteen double-byte fill the field", repeat(kGe, 15), repeat("歌", 15)},
        {"removed characters", titleField("a?b:c*d", '\0'), "abcd"},
        {"only removed characters", titleField("?:*", '\0'), ""},
        {"slashes and quotes stay", titleField("a/b\\c\"<|>", '\0'), "a/b\\c\"<|>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.field.size(), 30u);
        EXPECT_EQ(songOf(mp3WithTag(c.field)), c.want);
    }
}

// Taggers cut a long title at byte 30, also in the middle of a character; the half belongs to no text,
// and pairing it with the artist's first byte made a character of neither.
TEST(SongName, ACharacterCutByTheFieldsEndIsDropped)
{
    const std::string field = "A" + repeat(gbk("月"), 14) + gbk("心").substr(0, 1);
    std::string file = mp3WithTag(field, 1000, '\0');
    file.replace(file.size() - 128 + 33, 6, "Beyond");
    EXPECT_EQ(songOf(file), "A" + repeat("月", 14));
    // The 30 characters the read takes: the field, the partner "B" and 13 more of the artist field.
    EXPECT_EQ(CutSpace(field + "Beyond" + std::string(9, ' ')), "A" + repeat(gbk("月"), 14));
}

// A title that is not text would put U+FFFD or a control character into a file name: it counts as no
// title, so numbering gives the number alone, as for a file without a tag.
TEST(SongName, TitlesThatAreNotTextGiveNoTitle)
{
    struct Case
    {
        const char *what;
        std::string field;
        std::string none;     // numbering mode 0
        std::string sequence; // numbering mode 2
    } cases[] = {
        {"undefined pair", titleField("a\x81\x20z"), "", "01"},
        {"undefined pair in the trailing blanks", titleField("a\x81\x20 ", ' '), "", "01"},
        {"lone 0xFF", titleField("a\xFFz"), "", "01"},
        {"tab inside", titleField("a\tb"), "", "01"},
        {"newline inside", titleField("a\nb"), "", "01"},
        {"DEL inside",
         titleField("a\x7F"
                    "b"),
         "", "01"},
        {"tab among the trailing blanks", titleField("ab\t  ", ' '), "ab\t" + std::string(27, ' '),
         "01ab\t" + std::string(27, ' ')},
        {"blanks only", titleField("", ' '), std::string(30, ' '), "01" + std::string(30, ' ')},
        {"defined GBK", titleField(gbk("七里香")), "七里香", "01七里香"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(songOf(mp3WithTag(c.field)), c.none);
        EXPECT_EQ(songOf(mp3WithTag(c.field), Numbering::Sequence), c.sequence);
    }
}

// MP3Gain and other gain tools put an APEv2 tag before the ID3v1 tag; the "TAG" in its footer
// "APETAGEX" lies in the search window, before the real marker.
TEST(SongName, AStandardTagWinsOverEarlierMarkerBytes)
{
    std::string apeFooter = "APETAGEX";
    apeFooter.append(24, '\0');
    const std::string audio = mp3WithoutTag(1000);
    const std::string tag = mp3WithTag(titleField("Real"), 0);
    EXPECT_EQ(songOf(audio + apeFooter + tag), "Real");
    EXPECT_EQ(songOf(audio + "xxTAGEarly" + std::string(62, '\0') + tag), "Real");
    // Without a standard tag the first marker in the window still counts.
    EXPECT_EQ(songOf(audio + "TAGEarly" + std::string(160, '\0')), "Early");
}

TEST(SongName, MarkerSearchWindow)
{
    const std::string title = titleField("Real", '\0');
    struct Case
    {
        const char *what;
        std::string file;
        std::string want;
    } cases[] = {
        {"empty file", "", ""},
        {"200 bytes", std::string(200, 'x'), ""},
        {"tag in a 200-byte file", ("TAG" + title).append(167, '\0'), ""},
        {"201 bytes are searched from the first", ("TAG" + title).append(168, '\0'), "Real"},
        {"marker just before the window", "TAG" + std::string(201, '\0'), ""},
        {"no marker", mp3WithoutTag(1000), ""},
        {"lower-case marker", mp3WithoutTag(500) + "tag" + title + std::string(95, 'x'), ""},
        {"earlier marker without a standard tag", mp3WithoutTag(500) + "TAGEarly" + std::string(160, '\0'), "Early"},
        {"marker as the last three bytes", mp3WithoutTag(500) + "TAG", ""},
        {"title cut short by the end of the file", mp3WithoutTag(500) + "TAGab", "ab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(songOf(c.file), c.want);
    }
}

TEST(SongName, NumberingModes)
{
    const std::string tagged = mp3WithTag(titleField("Title", '\0'));
    const std::string untagged = mp3WithoutTag(1000);
    EXPECT_EQ(songOf(tagged, Numbering::FromOldName), "01Title");
    EXPECT_EQ(songOf(untagged, Numbering::FromOldName), "01");
    EXPECT_EQ(songOf(untagged, Numbering::Sequence), "01");
    EXPECT_EQ(songOf(mp3WithTag(titleField("?:*", '\0')), Numbering::Sequence), "01");
    EXPECT_EQ(songOf(std::string(100, 'x'), Numbering::Sequence), "") << "a failure adds no number";

    struct Serial
    {
        std::int64_t serials;
        const char *want;
    } serials[] = {{8, "09Title"},
                   {99, "100Title"},
                   {32767, "32768Title"},
                   {70000, "70001Title"},
                   {INT64_MAX, "9223372036854775808Title"}};
    for (const Serial &s : serials) {
        SCOPED_TRACE(s.serials);
        EXPECT_EQ(songOf(tagged, Numbering::Sequence, s.serials), s.want);
    }
}

TEST(SongName, OldNameNumberCountsCharactersOfThePath)
{
    TempDir dir;
    PosixFileSystem fs;
    const std::string tagged = mp3WithTag(titleField("T", '\0'));
    dir.write("ab.mp3", tagged);
    dir.write("b.mp3", tagged);
    dir.write("第歌曲.mp3", tagged);
    EXPECT_EQ(get_a_song_name(fs, dir.file("第歌曲.mp3"), Numbering::FromOldName, 0), "歌曲T");
    // A name from a Chinese Windows machine gives its characters as shown, in UTF-8 like the title.
    dir.write(gbk("晴天.mp3"), mp3WithTag(titleField(gbk("七里香"))));
    EXPECT_EQ(get_a_song_name(fs, dir.file(gbk("晴天.mp3")), Numbering::FromOldName, 0), "晴天七里香");

    // Paths of six and five characters need the work folder as the current one.
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(get_a_song_name(fs, "ab.mp3", Numbering::FromOldName, 0), "abT");
    EXPECT_EQ(get_a_song_name(fs, "b.mp3", Numbering::FromOldName, 0), "T");
    ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST(SongName, FailuresGiveEmptyTextAndFreeTheSlot)
{
    TempDir dir;
    const std::string good = dir.write("good.mp3", mp3WithTag(titleField("Good", '\0')));
    const std::string bad = dir.write("bad.mp3", mp3WithTag(titleField("Bad", '\0')));
    dir.write("folder.mp3", "");
    std::filesystem::remove(dir.file("folder.mp3"));
    std::filesystem::create_directory(dir.file("folder.mp3"));

    FaultyFileSystem fs;
    fs.failRead.insert(bad);
    EXPECT_EQ(get_a_song_name(fs, bad, Numbering::Sequence, 0), "");
    EXPECT_EQ(fs.opens, fs.closes);
    EXPECT_EQ(get_a_song_name(fs, good, Numbering::None, 0), "Good") << "the next call opens its own file";

    fs.refuseOpen.insert(good);
    EXPECT_EQ(get_a_song_name(fs, good, Numbering::Sequence, 0), "");
    fs.refuseOpen.clear();

    fs.failClose = true;
    EXPECT_EQ(get_a_song_name(fs, good, Numbering::None, 0), "");
    fs.failClose = false;

    EXPECT_EQ(get_a_song_name(fs, dir.file("missing.mp3"), Numbering::FromOldName, 0), "");
    EXPECT_EQ(get_a_song_name(fs, dir.file("folder.mp3"), Numbering::FromOldName, 0), "");
    EXPECT_EQ(fs.opens, fs.closes);
}
