// SPDX-License-Identifier: MIT
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Wraps a lone TIT2 title frame in an ID3v2 tag; callers put it before the audio, at the start of
// the file.
std::string id3v2Titled(const std::string &title)
{
    return id3v2Tag({.frames = {textFrame("TIT2", 3, title)}});
}

// The preview of the single row a one-file folder gives, and how many reads the fake file system
// counted while scanning it.
struct Previewed
{
    std::string shown; // List2
    RowFact fact;
    int reads = 0;
};

// The preview of a folder holding only `name` with `bytes`, read afresh.
Previewed previewOf(const std::string &name, const std::string &bytes, bool preferId3v2,
                    Numbering numbering = Numbering::None)
{
    TempDir dir;
    dir.write(name, bytes);
    FaultyFileSystem fs;
    Session session;
    session.workPath = dir.path();
    session.preferId3v2 = preferId3v2;
    session.numbering = numbering;
    // Keeps no titles in the session, so nothing is held over and the scan reads the file itself.
    session.rememberTitles = false;
    // The scan fills the preview table too, so List2 and facts can be read without a separate
    // preview call.
    scan(session, fs, 1);
    // at(0) throws if the scan listed no row, so a file that went unlisted fails the test loudly.
    return {session.table.List2.at(0), session.table.facts.at(0), fs.reads};
}

} // namespace

// With the setting off, a file without an ID3v1 tag whose ID3v2 tag holds a title says that the setting
// would read it. Only a file without an ID3v1 tag pays for the look at its ID3v2 tag.
TEST(TitleLookup, ATitleOnlyInId3v2IsNamedWhileTheSettingIsOff)
{
    const std::string v1 = mp3WithTag(titleField("One"));
    const std::string v2 = id3v2Titled("Two");
    const std::string noTitleV2 = id3v2Tag({.frames = {textFrame("TPE1", 3, "Artist")}});
    // Each row gives the file's bytes, the setting, and the name and status the preview must show;
    // 转换失败 is what a row without a new name shows.
    struct Case
    {
        const char *what;
        std::string file;
        bool preferId3v2;
        std::string shown;
        RowStatus status;
    } cases[] = {
        {"ID3v2 only, setting off", v2 + mp3WithoutTag(), false, "转换失败", RowStatus::OnlyId3v2Title},
        {"ID3v2 only, setting on", v2 + mp3WithoutTag(), true, "Two.mp3", RowStatus::Renamed},
        {"ID3v2 without a title, setting off", noTitleV2 + mp3WithoutTag(), false, "转换失败", RowStatus::NoTag},
        {"no tag at all", mp3WithoutTag(), false, "转换失败", RowStatus::NoTag},
        {"both tags, setting off", v2 + v1, false, "One.mp3", RowStatus::Renamed},
        {"ID3v1 with an empty title beside an ID3v2 title", v2 + mp3WithTag(titleField("")), false, "转换失败",
         RowStatus::NoTitle},
        {"ID3v1 behind an APE tag beside an ID3v2 title", v2 + v1 + apeTag("Ape"), false, "One.mp3",
         RowStatus::Renamed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Previewed previewed = previewOf("x.mp3", c.file, c.preferId3v2);
        EXPECT_EQ(previewed.shown, c.shown);
        // An ID3v1 tag, even one with an empty title, decides the status: the ID3v2 title beside
        // it is not used, and an APE tag after it does not hide it.
        EXPECT_EQ(previewed.fact.status, c.status);
        // With no numbering the name is never the number alone, so no row keeps a reason for it.
        EXPECT_FALSE(previewed.fact.numberAlone);
    }
    // Reads are counted over the whole scan: a file with an ID3v1 tag needs one, while one without
    // needs a further look for an ID3v2 title.
    EXPECT_EQ(previewOf("x.mp3", v2 + v1, false).reads, 1) << "a file with an ID3v1 tag is read once";
    EXPECT_GT(previewOf("x.mp3", mp3WithoutTag(), false).reads, 1) << "one without looks at its ID3v2 tag";
}

// A name that is the row's number alone looks like any other: the preview keeps why the title gave nothing.
TEST(TitleLookup, ANameOfTheNumberAloneKeepsWhyThereIsNoTitle)
{
    struct Case
    {
        const char *what;
        std::string name;
        std::string file;
        Numbering numbering;
        std::string shown;
        RowStatus status;
        // Set only when the shown name is the row's number alone, to the status the title lookup
        // gave; nullopt when a title made the name or no number was added.
        std::optional<RowStatus> numberAlone;
    } cases[] = {
        {"no tag, named so already", "06.mp3", mp3WithoutTag(), Numbering::FromOldName, "06.mp3",
         RowStatus::AlreadyNamed, RowStatus::NoTag},
        {"no tag, a new number", "x.mp3", mp3WithoutTag(), Numbering::Sequence, "01.mp3", RowStatus::Renamed,
         RowStatus::NoTag},
        {"title only in ID3v2", "06.mp3", id3v2Titled("Two") + mp3WithoutTag(), Numbering::FromOldName, "06.mp3",
         RowStatus::AlreadyNamed, RowStatus::OnlyId3v2Title},
        {"a title of blanks", "x.mp3", mp3WithTag(titleField("", ' ')), Numbering::Sequence, "01.mp3",
         RowStatus::Renamed, RowStatus::NoTitle},
        {"a title that is not text", "x.mp3", mp3WithTag(titleField("a\tb")), Numbering::Sequence, "01.mp3",
         RowStatus::Renamed, RowStatus::NotText},
        {"a title", "06.mp3", mp3WithTag(titleField("One")), Numbering::FromOldName, "06One.mp3", RowStatus::Renamed,
         std::nullopt},
        {"no number", "x.mp3", mp3WithoutTag(), Numbering::None, "转换失败", RowStatus::NoTag, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Previewed previewed = previewOf(c.name, c.file, false, c.numbering);
        EXPECT_EQ(previewed.shown, c.shown);
        EXPECT_EQ(previewed.fact.status, c.status);
        EXPECT_EQ(previewed.fact.numberAlone, c.numberAlone);
    }
}
