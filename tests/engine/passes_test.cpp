// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Builds an MP3 whose ID3v1 title is utf8Title passed through gbk and titleField, with pad filling
// the rest of the field; the tests below use pad ' ' to make a title of spaces only.
std::string tagged(const std::string &utf8Title, char pad = '\0')
{
    return mp3WithTag(titleField(gbk(utf8Title), pad));
}

class Passes : public ::testing::Test
{
protected:
    // Returns a Session whose table holds the folder as scan found it through fs, so each test
    // writes its files first and sets any fs faults only afterwards, as the later tests do.
    Session scanned()
    {
        Session session;
        session.workPath = dir.path();
        scan(session, fs, 1);
        return session;
    }
    std::vector<std::string> names() const { return dir.names(); }

    TempDir dir;
    // Tests set faults on it per path (failLookup, refuseMove, failRead, refuseOpen), hook
    // beforeMove, and read its opens, closes and reads counters.
    FaultyFileSystem fs;
};

} // namespace

TEST_F(Passes, PreviewRowsFollowScopeAndNumbering)
{
    // Trailing spaces and a tab are trimmed from the title, giving "Alpha.mp3".
    dir.write("1.mp3", tagged("Alpha  \t"));
    // The upper-case extension is still listed, and the preview ends the name in ".mp3".
    dir.write("2.MP3", tagged("歌曲"));
    dir.write("3.mp3", mp3WithoutTag(400));
    dir.write("4.mp3", tagged("Delta"));
    dir.write("5.mp3", tagged("Echo"));
    Session session = scanned();
    EXPECT_EQ(session.table.List2,
              (std::vector<std::string>{"Alpha.mp3", "歌曲.mp3", "转换失败", "Delta.mp3", "Echo.mp3"}));
    EXPECT_EQ(session.serials, 5);

    // With Sequence numbering the tagless row gets its number alone, "03.mp3", instead of 转换失败.
    session.numbering = Numbering::Sequence;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2,
              (std::vector<std::string>{"01Alpha.mp3", "02歌曲.mp3", "03.mp3", "04Delta.mp3", "05Echo.mp3"}));

    // Under Selected scope unselected rows show " ", and numbers count only selected rows: rows 1
    // and 4 become 01 and 02, and serials is 2.
    session.scope = Scope::Selected;
    session.table.selected[1] = 1;
    session.table.selected[4] = 1;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{" ", "01歌曲.mp3", " ", " ", "02Echo.mp3"}));
    EXPECT_EQ(session.serials, 2);

    // With nothing selected every row is blank and serials falls to 0.
    session.table.selected.assign(5, 0);
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, std::vector<std::string>(5, " "));
    EXPECT_EQ(session.serials, 0);
}

TEST_F(Passes, RenamesInListOrderAndNeverOverwrites)
{
    const std::string twin = tagged("Twin");
    dir.write("01.mp3", twin);
    dir.write("02.mp3", twin); // same title: its target exists once 01 has moved
    dir.write("03.mp3", tagged("Same"));
    dir.write("Same.mp3", tagged("Same")); // already carries its name
    dir.write("04.mp3", tagged("05"));     // target is the present name of a later row
    dir.write("05.mp3", tagged("Five"));
    // The title is spaces only, so the name is just ".mp3"; 07 then finds that name taken once 06
    // has moved.
    dir.write("06.mp3", tagged("   ", ' ')); // spaces only: named ".mp3"
    dir.write("07.mp3", tagged("   ", ' '));
    dir.write("08.mp3", mp3WithoutTag(400));
    // The title holds a slash and would leave the folder, so the row stays; row 8 is tagless and
    // stays as well.
    dir.write("09.mp3", tagged("a/b"));
    Session session = scanned();
    ASSERT_EQ(session.table.List1.size(), 10u);
    EXPECT_EQ(session.table.List2[8], "转换失败") << "the preview shows what the rename will do";

    const RenameOutcome outcome = renameConfirmed(session, fs);
    // processed counts every row in scope, including the seven that keep their names.
    EXPECT_EQ(outcome.processed, 10);
    // Twin, 03 (Same exists), 05 → Five, 06 → .mp3; 04 stays because 05.mp3 still existed when its turn came.
    EXPECT_EQ(outcome.renamed, 3);
    const std::vector<std::string> want = {".mp3",   "02.mp3", "03.mp3",   "04.mp3",   "07.mp3",
                                           "08.mp3", "09.mp3", "Five.mp3", "Same.mp3", "Twin.mp3"};
    EXPECT_EQ(names(), want);
    // The moved file keeps its bytes: the move renames the file and leaves its contents as they
    // were.
    EXPECT_EQ(readFile(dir.file("Twin.mp3")), twin);
    // The table is read again after the pass: ten files remain, so there are ten rows.
    EXPECT_EQ(session.table.List1.size(), want.size()) << "the table shows the folder as it now stands";
}

TEST_F(Passes, FailingRowsDoNotTouchTheOthers)
{
    for (const char *name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"})
        dir.write(name, tagged(std::string("T") + name[0]));
    Session session = scanned();
    // Each of the first four rows fails its own way: lookup, move, read, and a file gone since the
    // scan. Only T5 is renamed, yet processed still counts all five.
    fs.failLookup.insert(dir.file("1.mp3"));
    fs.refuseMove.insert(dir.file("2.mp3"));
    fs.failRead.insert(dir.file("3.mp3"));
    std::filesystem::remove(dir.file("4.mp3")); // vanished between the scan and the rename

    const RenameOutcome outcome = renameConfirmed(session, fs);
    EXPECT_EQ(outcome.processed, 5);
    EXPECT_EQ(outcome.renamed, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3", "T5.mp3"}));
    // Every file the pass opened is closed again, even when its read failed.
    EXPECT_EQ(fs.opens, fs.closes);
}

TEST_F(Passes, TargetTakenJustBeforeTheMoveIsNotOverwritten)
{
    const std::string song = tagged("Song");
    dir.write("1.mp3", song);
    Session session = scanned();
    // The hook makes the target just before the move, and only while it is absent; the move must
    // then leave both files as they were.
    fs.beforeMove = [this](const std::string &, const std::string &to) {
        if (!std::filesystem::exists(to))
            dir.write("Song.mp3", "other program");
    };
    EXPECT_EQ(renameConfirmed(session, fs).renamed, 0);
    EXPECT_EQ(readFile(dir.file("Song.mp3")), "other program");
    EXPECT_EQ(readFile(dir.file("1.mp3")), song);
}

TEST_F(Passes, SequenceNumbersAgreeBetweenPreviewAndRename)
{
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"})
        dir.write(name, tagged(std::string(1, static_cast<char>(name[0] - 32))));
    Session session = scanned();
    session.numbering = Numbering::Sequence;
    session.scope = Scope::Selected;
    session.table.selected[1] = 1;
    session.table.selected[4] = 1;
    preview(session, fs, 1);
    const std::vector<std::string> previewed = session.table.List2;

    const RenameOutcome outcome = renameConfirmed(session, fs);
    // Only the two selected rows are in scope, and they get the same 01 and 02 the preview showed.
    EXPECT_EQ(outcome.processed, 2);
    EXPECT_EQ(outcome.renamed, 2);
    EXPECT_EQ(previewed[1], "01B.mp3");
    EXPECT_EQ(previewed[4], "02E.mp3");
    EXPECT_EQ(names(), (std::vector<std::string>{"01B.mp3", "02E.mp3", "a.mp3", "c.mp3", "d.mp3"}));
}

TEST_F(Passes, OldNameNumberFollowsTheRenamedFile)
{
    dir.write("07.mp3", tagged("Song"));
    Session session = scanned();
    // FromOldName prefixes the title with characters of the file's present name: "07" gives
    // 07Song.mp3.
    session.numbering = Numbering::FromOldName;
    preview(session, fs, 1);
    EXPECT_EQ(renameConfirmed(session, fs).renamed, 1);
    EXPECT_EQ(names(), std::vector<std::string>{"07Song.mp3"});
    // After the pass the table is read again. The prefix now comes from the end of the present
    // stem, so 07Song gives "ng".
    EXPECT_EQ(session.table.List2, std::vector<std::string>{"ngSong.mp3"});
}

TEST_F(Passes, OneCharacterOldNameKeepsTheFileInItsFolder)
{
    dir.write("2.mp3", tagged("Song"));
    // The prefixed name "3x/../../y" still holds slashes, so the row shows 转换失败 and its file keeps
    // its name.
    dir.write("3.mp3", tagged("x/../../y"));
    Session session = scanned();
    session.numbering = Numbering::FromOldName;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{"2Song.mp3", "转换失败"})) << "as the file will be named";
    EXPECT_EQ(renameConfirmed(session, fs).renamed, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"2Song.mp3", "3.mp3"}));
}

TEST_F(Passes, AnEmptyTableCountsNothing)
{
    // An empty folder gives no rows, so both counts stay zero.
    Session session = scanned();
    const RenameOutcome outcome = renameConfirmed(session, fs);
    EXPECT_EQ(outcome.processed, 0);
    EXPECT_EQ(outcome.renamed, 0);
    EXPECT_TRUE(outcome.rows.empty());
}

// The preview tells why a row shows 转换失败 and which named rows the pass will leave; the pass then
// does what the preview said.
TEST_F(Passes, PreviewSaysWhatThePassWillDoWithEachRow)
{
    dir.write("01.mp3", mp3WithoutTag());
    dir.write("02.mp3", tagged(""));
    // These raw title bytes do not convert to text, so the row is NotText, not NoTitle.
    dir.write("03.mp3", mp3WithTag(titleField("a\x81\x20z")));
    dir.write("04.mp3", tagged("a/b"));
    dir.write("05.mp3", tagged("Locked"));
    dir.write("06.mp3", tagged("Same"));
    dir.write("07.mp3", tagged("Same"));
    dir.write("08.mp3", tagged("Taken"));
    // This file blocks 08's target and is listed as its own row, which has no tag.
    dir.write("Taken.mp3", "not music");
    dir.write("09.mp3", tagged("10"));
    dir.write("10.mp3", tagged("Ten"));
    dir.write("11.mp3", tagged("Dir"));
    // A folder named like a target counts as taken, just as a file does.
    std::filesystem::create_directory(dir.file("Dir.mp3"));
    dir.write("Named.mp3", tagged("Named"));
    // Opening 05 is refused, so its row is Unreadable and keeps the errno EACCES.
    fs.refuseOpen.insert(dir.file("05.mp3"));
    Session session = scanned();

    // The two statuses differ only for 07: the preview sees that 06 will take Same.mp3 first,
    // while the pass finds the name already taken on disk.
    struct Want
    {
        const char *name;
        const char *preview;
        RowStatus expected; // what the preview expects
        RowStatus outcome;  // what the pass then does
    };
    const Want want[] = {
        {"01.mp3", "转换失败", RowStatus::NoTag, RowStatus::NoTag},
        {"02.mp3", "转换失败", RowStatus::NoTitle, RowStatus::NoTitle},
        {"03.mp3", "转换失败", RowStatus::NotText, RowStatus::NotText},
        {"04.mp3", "转换失败", RowStatus::LeavesFolder, RowStatus::LeavesFolder},
        {"05.mp3", "转换失败", RowStatus::Unreadable, RowStatus::Unreadable},
        {"06.mp3", "Same.mp3", RowStatus::Renamed, RowStatus::Renamed},
        {"07.mp3", "Same.mp3", RowStatus::NameTakenByEarlierRow, RowStatus::NameTaken},
        {"08.mp3", "Taken.mp3", RowStatus::NameTaken, RowStatus::NameTaken},
        {"09.mp3", "10.mp3", RowStatus::NameTaken, RowStatus::NameTaken}, // 10.mp3 is renamed only later
        {"10.mp3", "Ten.mp3", RowStatus::Renamed, RowStatus::Renamed},
        {"11.mp3", "Dir.mp3", RowStatus::NameTaken, RowStatus::NameTaken},
        {"Named.mp3", "Named.mp3", RowStatus::AlreadyNamed, RowStatus::AlreadyNamed},
        {"Taken.mp3", "转换失败", RowStatus::NoTag, RowStatus::NoTag},
    };
    // Rows follow the folder's sorted listing: the eleven numbered files, then Named.mp3 and
    // Taken.mp3.
    ASSERT_EQ(session.table.rowCount(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(session.table.List1[i], want[i].name);
        EXPECT_EQ(session.table.List2[i], want[i].preview);
        EXPECT_EQ(session.table.facts[i].status, want[i].expected);
    }
    EXPECT_EQ(session.table.facts[4].error, EACCES);

    const RenameOutcome outcome = renameConfirmed(session, fs);
    ASSERT_EQ(outcome.rows.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(outcome.rows[i].status, want[i].outcome);
    }
    EXPECT_EQ(outcome.processed, 13) << "the summary's counts stay: every row in scope";
    // Only 06 and 10 move; Named.mp3 already bears its name.
    EXPECT_EQ(outcome.renamed, 2) << "a file already named is not counted as renamed";
}

namespace {

// Times as a file system with coarse times gives them: every file seems written at one instant, just now,
// so a rewrite shows no change.
class CoarseTimes final : public ForwardingFileSystem
{
public:
    // One instant is taken from the inner file system at construction, and every state reported
    // afterwards carries it.
    CoarseTimes() : ForwardingFileSystem(std::make_unique<PosixFileSystem>()), m_instant(inner().nowNs()) {}

    SysResult<FileState> fileState(const Folder &folder, const std::string &name) override
    {
        return coarse(inner().fileState(folder, name));
    }
    SysResult<FileState> open(unsigned slot, const Folder &folder, const std::string &name) override
    {
        return coarse(inner().open(slot, folder, name));
    }

private:
    // Only a successful state is altered. Its size is left as it is, so a rewrite of equal length
    // looks unchanged.
    SysResult<FileState> coarse(SysResult<FileState> state) const
    {
        if (state) {
            state->modifiedNs = m_instant;
            state->changedNs = m_instant;
        }
        return state;
    }

    std::int64_t m_instant;
};

} // namespace

// The pass gives a file the name the preview showed it, and only while the file still stands as the
// preview found it: a file changed or replaced since keeps its name.
TEST_F(Passes, OnlyTheNameThePreviewShowedAndOnlyForTheFileItShowedItFor)
{
    dir.write("1.mp3", tagged("One"));
    dir.write("2.mp3", tagged("Two"));
    dir.write("3.mp3", tagged("Three"));
    dir.write("4.mp3", tagged("Four"));
    Session session = scanned();
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{"One.mp3", "Two.mp3", "Three.mp3", "Four.mp3"}));
    // The folder is rewritten after the scan, so each row's file no longer stands as the preview
    // found it.
    dir.write("2.mp3", tagged("Changed"));                    // its tag changed
    std::filesystem::remove(dir.file("3.mp3"));               // another file took its place
    dir.write("3.mp3", tagged("Three"));                      // (same tag, even)
    dir.write("4.mp3", tagged("Four") + std::string(1, 'x')); // its contents grew

    const RenameOutcome outcome = renameConfirmed(session, fs);
    ASSERT_EQ(outcome.rows.size(), 4u);
    // Only the untouched file is renamed. Each of the other three is Changed and keeps its name,
    // whatever its new tag says.
    EXPECT_EQ(outcome.rows[0].status, RowStatus::Renamed);
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outcome.rows[i].status, RowStatus::Changed);
    }
    EXPECT_EQ(outcome.rows[1].newName, "Two.mp3") << "the name the user saw";
    EXPECT_EQ(names(), (std::vector<std::string>{"2.mp3", "3.mp3", "4.mp3", "One.mp3"}));
}

// Where times are too coarse to show a change, a file looked at shortly before the preview is read
// again by the pass, and must give the same name.
TEST_F(Passes, AFileTooYoungToTrustIsReadAgainBeforeItIsRenamed)
{
    // Both the scan and the pass go through the coarse times, so the pass cannot rely on times to
    // see a rewrite.
    CoarseTimes coarse;
    dir.write("1.mp3", tagged("One"));
    dir.write("2.mp3", tagged("Two"));
    Session session;
    session.workPath = dir.path();
    scan(session, coarse, 1);
    const FileState before = *coarse.fileState(*coarse.openFolder(dir.path()), "2.mp3");
    // "Owt" has as many bytes as "Two", so the size is unchanged too.
    dir.write("2.mp3", tagged("Owt")); // same size, same coarse times
    ASSERT_EQ(*coarse.fileState(*coarse.openFolder(dir.path()), "2.mp3"), before) << "no change to be seen";

    const RenameOutcome outcome = renameConfirmed(session, coarse);
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].status, RowStatus::Renamed);
    // The pass reads the young file again, gets a title other than the one previewed, and leaves
    // the file as Changed.
    EXPECT_EQ(outcome.rows[1].status, RowStatus::Changed);
    EXPECT_EQ(names(), (std::vector<std::string>{"2.mp3", "One.mp3"}));
}

// With the ID3v2 setting off every name is what the ID3v1 tag gives; on, a file's ID3v2 title comes first,
// its Latin-1 bytes read as GBK, and the ID3v1 title where it has none.
TEST_F(Passes, Id3v2TitlesComeFirstOnlyWhenAskedFor)
{
    // Puts an ID3v2 tag holding the one frame in front of an MP3 whose ID3v1 title is v1, so both
    // tags are present.
    const auto both = [](Id3Frame frame, const std::string &v1) {
        Id3Tag tag;
        tag.frames.push_back(std::move(frame));
        return id3v2Tag(tag) + tagged(v1);
    };
    const std::string longTitle(200, 'a');
    dir.write("1.mp3", both(textFrame("TIT2", 0, gbk("爱你一万年")), "V1"));
    dir.write("2.mp3", both(textFrame("TIT2", 1, "\xFF\xFE" + utf16("月亮代表我的心", false)), "V1b"));
    // The ID3v2 title is empty, so this row falls back to its ID3v1 title.
    dir.write("3.mp3", both(textFrame("TIT2", 0, ""), "Only v1"));
    dir.write("4.mp3", tagged("No v2"));
    // Encoding 3 is UTF-8. Here 歌 takes three bytes, so 200 + 60 + 4 would exceed 255; at most 17
    // whole characters fit, since 200 + 51 + 4 = 255.
    dir.write("5.mp3", both(textFrame("TIT2", 3, longTitle + "歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌歌"), "V1c"));
    // The question mark is dropped, just as it would be from an ID3v1 title.
    dir.write("6.mp3", both(textFrame("TIT2", 0, gbk("问?号")), "V1d"));
    Session session = scanned();
    EXPECT_EQ(session.table.List2,
              (std::vector<std::string>{"V1.mp3", "V1b.mp3", "Only v1.mp3", "No v2.mp3", "V1c.mp3", "V1d.mp3"}));
    // The read count after the ID3v1 scan lets the check below show that the ID3v2 preview read
    // the files again.
    const int readsOff = fs.reads;

    session.preferId3v2 = true;
    preview(session, fs, 1);
    ASSERT_EQ(session.table.List2.size(), 6u);
    EXPECT_EQ(session.table.List2[0], "爱你一万年.mp3") << "GBK bytes under Latin-1 read as GBK";
    EXPECT_EQ(session.table.List2[1], "月亮代表我的心.mp3");
    EXPECT_EQ(session.table.List2[2], "Only v1.mp3") << "an empty ID3v2 title falls back to ID3v1";
    EXPECT_EQ(session.table.List2[3], "No v2.mp3");
    EXPECT_LE(session.table.List2[4].size(), 255u) << "cut to what a file name may hold";
    EXPECT_EQ(session.table.List2[4].substr(0, 200), longTitle);
    EXPECT_TRUE(session.table.List2[4].ends_with("歌.mp3")) << "on a whole character";
    EXPECT_EQ(session.table.List2[5], "问号.mp3") << "cleaned as an ID3v1 title is";
    EXPECT_GT(fs.reads, readsOff) << "titles read under the other setting are not handed out";

    // Switching the setting off and on again must give each setting's own titles, not the last
    // ones read.
    session.preferId3v2 = false;
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2[0], "V1.mp3");
    session.preferId3v2 = true;
    preview(session, fs, 1);
    // All six files are renamed under the ID3v2 setting.
    EXPECT_EQ(renameConfirmed(session, fs).renamed, 6);
    const std::vector<std::string> renamed = names();
    // The GBK title under Latin-1 names exactly one file.
    EXPECT_EQ(std::count(renamed.begin(), renamed.end(), "爱你一万年.mp3"), 1);
}
