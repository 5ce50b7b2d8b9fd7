// SPDX-License-Identifier: MIT
#include "engine/id3v1title.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <string>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

const std::string kGe = gbk("歌"); // one double-byte character

struct ReadTitle
{
    SongTitle title;
    int error = 0;
    int reads = 0;
};

// Reads the ID3v1 title of a file holding `bytes`, counting the reads it takes.
ReadTitle readTitleOf(const std::string &bytes)
{
    TempDir dir;
    dir.write("01.mp3", bytes);
    FaultyFileSystem fs;
    const SysResult<Folder> folder = fs.openFolder(dir.path());
    ReadSlot slot(fs);
    const SysResult<FileState> opened = folder ? slot.open(*folder, "01.mp3") : folder.status();
    if (!opened)
        return {{}, opened.error(), fs.reads};
    const SysResult<SongTitle> read = readId3v1Title(slot, opened->size);
    return {read ? *read : SongTitle{}, read ? 0 : read.error(), fs.reads};
}

} // namespace

TEST(Id3v1Title, CutSpaceKeepsWhatLiesInsideTheField)
{
    struct Case
    {
        const char *what;
        std::string raw;
        std::string want;
    } cases[] = {
        {"empty", "", ""},
        {"last character never examined", "ab" + kGe, "ab" + kGe},
        {"one double-byte drops one from the end", kGe + "abc", kGe + "ab"},
        {"NUL after the first pass", kGe + std::string("a\0bc", 4), kGe + "a"},
        {"trail byte 0 is no NUL", std::string("\x81\x00z", 3), std::string("\x81\x00", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutSpace(c.raw), c.want);
    }
}

TEST(Id3v1Title, OnlyACharacterAcrossTheFieldsEndIsDropped)
{
    // Longer raw titles than a read gives keep what the passes keep: only a character that begins inside
    // the 30-byte field and ends beyond it goes.
    EXPECT_EQ(CutSpace(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(CutSpace(std::string(29, 'a') + kGe + "b"), std::string(29, 'a'))
        << "the double-byte character drops 'b' and then goes itself, across the field's end";
    EXPECT_EQ(CutSpace(std::string(28, 'a') + kGe + "b"), std::string(28, 'a') + kGe) << "inside the field: kept";
    EXPECT_EQ(CutSpace(std::string(29, 'a') + kGe + std::string(1, '\0')), std::string(29, 'a'))
        << "also when a NUL follows it";
}

// Taggers such as mutagen append an APE tag after the ID3v1 tag a file already has. The "TAG" in its marker
// "APETAGEX" is never taken for the tag's: the ID3v1 tag right before the APE tag is the standard one, at
// the cost of one more small read, and only where an APE footer ends the file.
TEST(Id3v1Title, AnApeTagAtTheEndIsSteppedOver)
{
    const std::string id3v1 = mp3WithTag(titleField("Real"));
    const SongTitle real{"Real", TitleKind::Title};
    const SongTitle none{"", TitleKind::NoTag};
    struct Case
    {
        const char *what;
        std::string file;
        SongTitle want;
        int reads;
    } cases[] = {
        {"ID3v1 alone", id3v1, real, 1},
        {"APE with header after ID3v1", id3v1 + apeTag("Other"), real, 2},
        {"APE without header after ID3v1", id3v1 + apeTag("Other", false), real, 2},
        {"APE larger than the window after ID3v1", id3v1 + apeTag(std::string(5000, 'a')), real, 2},
        {"ID3v1 with little before it", mp3WithTag(titleField("Real"), 0) + apeTag("Other"), real, 2},
        {"APE alone", mp3WithoutTag() + apeTag("Other"), none, 2},
        {"APE that is the whole file", apeTag(std::string(300, 'a')), none, 2},
        {"APE before ID3v1, as gain tools write it", mp3WithoutTag() + apeTag("Gain") + id3v1.substr(1000), real, 1},
        {"footer whose size reaches before the file", mp3WithoutTag() + apeTag("Other", false, 100000), none, 1},
        {"footer whose size is below its own, after ID3v1", id3v1 + apeTag("Other", false, -40), real, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadTitle read = readTitleOf(c.file);
        EXPECT_EQ(read.error, 0);
        EXPECT_EQ(read.title, c.want);
        EXPECT_EQ(read.reads, c.reads);
    }
}
