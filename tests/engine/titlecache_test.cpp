// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/racytime.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/titlecache.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

constexpr std::int64_t kMinute = 60'000'000'000;

std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// A file system whose clock runs a minute ahead, so files written by the test look old enough to trust.
class TitleCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { fs.clockOffsetNs = kMinute; }

    Session scanned()
    {
        Session session;
        session.workPath = dir.path();
        scan(session, fs, 1);
        return session;
    }
    int readsOf(const std::string &name) const
    {
        return int(std::count(fs.readPaths.begin(), fs.readPaths.end(), dir.file(name)));
    }

    TempDir dir;
    FaultyFileSystem fs;
};

void setModified(const std::string &path, const timespec &when)
{
    const timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

TEST_F(TitleCacheTest, RepeatedPreviewsReadNothingUnchanged)
{
    dir.write("1.mp3", tagged("One"));
    dir.write("2.mp3", mp3WithoutTag());
    Session session = scanned();
    const int firstReads = fs.reads;
    EXPECT_EQ(firstReads, 3) << "one read each, and one more look for an ID3v2 title in the file without a tag";

    session.numbering = Numbering::Sequence;
    preview(session, fs, 1);
    EXPECT_EQ(fs.reads, firstReads) << "numbering changes the name, not the title";
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{"01One.mp3", "02.mp3"}));
}

TEST_F(TitleCacheTest, AChangedFileIsReadAgain)
{
    dir.write("1.mp3", tagged("One"));
    Session session = scanned();
    struct stat before
    {
    };
    ASSERT_EQ(stat(dir.file("1.mp3").c_str(), &before), 0);

    // Rewritten with the same size, its modification time put back: only the change time tells.
    dir.write("1.mp3", tagged("Uno"));
    setModified(dir.file("1.mp3"), before.st_mtim);
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, std::vector<std::string>{"Uno.mp3"});
    EXPECT_EQ(readsOf("1.mp3"), 2);

    // Another file moved into its place.
    dir.write("other", tagged("Dos"));
    std::filesystem::rename(dir.file("other"), dir.file("1.mp3"));
    preview(session, fs, 1);
    EXPECT_EQ(session.table.List2, std::vector<std::string>{"Dos.mp3"});
    EXPECT_EQ(readsOf("1.mp3"), 3);
}

TEST_F(TitleCacheTest, TimesNotClearlyOlderThanTheReadAreNotTrusted)
{
    fs.clockOffsetNs = 0; // the files were just written: a change within the same tick would not show
    dir.write("1.mp3", tagged("One"));
    Session session = scanned();
    preview(session, fs, 1);
    EXPECT_EQ(readsOf("1.mp3"), 2);

    TitleCache cache;
    FileState state{1, 2, 300, 1000, 1000};
    const SongTitle title{"A", TitleKind::Title};
    cache.remember("/a", state, {.title = title}, 1000 + kRacyMarginNs);
    FileTitle found;
    EXPECT_FALSE(cache.find("/a", state, found));
    cache.remember("/a", state, {.title = title}, 1001 + kRacyMarginNs);
    ASSERT_TRUE(cache.find("/a", state, found));
    EXPECT_EQ(found.title, title);
}

// A file changed while it was read, by a program that then set its modification time back: only its change
// time tells, and a title read then is read again next time, never kept.
TEST_F(TitleCacheTest, AFileChangingWhileReadIsReadAgainThoughItsTimeWasSetBack)
{
    fs.clockOffsetNs = 0;
    dir.write("1.mp3", tagged("One"));
    const timespec longAgo[2] = {{0, UTIME_OMIT}, {978'307'200, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("1.mp3").c_str(), longAgo, 0), 0);
    Session session = scanned();
    preview(session, fs, 1);
    EXPECT_EQ(readsOf("1.mp3"), 2) << "its change time is too close to the read";

    const FileState setBack{1, 2, 300, 1000, 5000};
    TitleCache cache;
    cache.remember("/a", setBack, {.title = {"A", TitleKind::Title}}, 5000 + kRacyMarginNs);
    EXPECT_FALSE(cache.holds("/a", setBack));
    cache.remember("/a", setBack, {.title = {"A", TitleKind::Title}}, 5001 + kRacyMarginNs);
    EXPECT_TRUE(cache.holds("/a", setBack));
}

TEST_F(TitleCacheTest, TheClosingScanReadsNoFileThePassOnlyRenamed)
{
    for (const char *name : {"1.mp3", "2.mp3", "3.mp3"})
        dir.write(name, tagged(std::string("T") + name[0]));
    dir.write("4.mp3", tagged("T1")); // its name is taken by the time its turn comes
    Session session = scanned();
    const RenameOutcome outcome = renameConfirmed(session, fs);
    EXPECT_EQ(outcome.renamed, 3);
    EXPECT_EQ(fs.reads, 4) << "the scan's preview read each file once; the pass and its closing scan none";
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{"T1.mp3", "T1.mp3", "T2.mp3", "T3.mp3"}));
    EXPECT_EQ(session.table.List1, (std::vector<std::string>{"4.mp3", "T1.mp3", "T2.mp3", "T3.mp3"}));
}

TEST_F(TitleCacheTest, OnlyTheListedFilesAreKept)
{
    dir.write("1.mp3", tagged("One"));
    dir.write("2.mp3", tagged("Two"));
    Session session = scanned();
    EXPECT_EQ(session.titles.size(), 2u);
    std::filesystem::remove(dir.file("2.mp3"));
    scan(session, fs, 1);
    EXPECT_EQ(session.titles.size(), 1u);
    session.workPath = dir.file("missing");
    scan(session, fs, 1);
    EXPECT_EQ(session.titles.size(), 0u);
}

TEST_F(TitleCacheTest, AFileChangedRightAfterItsMoveIsReadAgain)
{
    dir.write("1.mp3", tagged("One"));
    Session session = scanned();
    fs.afterMove = [this](const std::string &, const std::string &to) {
        const timespec old = {1'000'000, 0};
        dir.write("One.mp3", tagged("Changed"));
        setModified(to, old);
    };
    EXPECT_EQ(renameConfirmed(session, fs).renamed, 1);
    EXPECT_EQ(session.table.List2, std::vector<std::string>{"Changed.mp3"});
}

TEST_F(TitleCacheTest, AOneShotPreviewKeepsNothing)
{
    dir.write("1.mp3", tagged("One"));
    Session session;
    session.workPath = dir.path();
    session.rememberTitles = false;
    scan(session, fs, 1);
    EXPECT_EQ(session.table.List2, std::vector<std::string>{"One.mp3"});
    EXPECT_EQ(session.titles.size(), 0u);
}

// Enough files for the check to run on several threads: it must find the one file that changed, and
// only that one.
TEST_F(TitleCacheTest, AManyFilePreviewFindsTheOneChangedFile)
{
    constexpr int kFiles = 2100;
    for (int i = 0; i < kFiles; ++i)
        dir.write(std::to_string(i) + ".mp3", tagged("T" + std::to_string(i)));
    Session session = scanned();
    ASSERT_EQ(fs.reads, kFiles);
    dir.write("1234.mp3", tagged("Changed"));
    preview(session, fs, 1);
    EXPECT_EQ(fs.reads, kFiles + 1);
    EXPECT_EQ(readsOf("1234.mp3"), 2);
    EXPECT_EQ(session.table.List2[1234], "Changed.mp3");
    EXPECT_EQ(session.table.List2[1233], "T1233.mp3");
}

// What a title says of its folder's code page is kept with it, and a title kept without a Big5 reading leaves
// none behind from the one handed out before.
TEST(TitleCacheKeeps, ACodePagesReadingsAndClues)
{
    TitleCache cache;
    cache.useFolder("/music/", {.encoding = TagEncoding::Auto});
    const FileState state{1, 2, 300, 1000, 1000};
    FileTitle both;
    both.title = {"GBK", TitleKind::Title};
    both.big5 = SongTitle{"Big5", TitleKind::Title};
    both.clues = {.doubleByte = true, .notGbk = true, .notBig5 = false, .sample = "sample\n"};
    cache.remember("a", state, both, 1000 + 2 * kRacyMarginNs);
    FileTitle plain;
    plain.title = {"Plain", TitleKind::Title};
    plain.clues.notBig5 = true;
    cache.remember("b", state, plain, 1000 + 2 * kRacyMarginNs);

    FileTitle found;
    ASSERT_TRUE(cache.find("a", state, found));
    EXPECT_EQ(found.title, both.title);
    EXPECT_EQ(found.big5, both.big5);
    EXPECT_TRUE(found.clues.doubleByte && found.clues.notGbk && !found.clues.notBig5);
    EXPECT_EQ(found.clues.sample, "sample\n");
    ASSERT_TRUE(cache.find("b", state, found));
    EXPECT_EQ(found.title, plain.title);
    EXPECT_FALSE(found.big5);
    EXPECT_TRUE(found.clues.sample.empty());
    EXPECT_TRUE(found.clues.notBig5 && !found.clues.doubleByte);

    // Let go of while the folder cannot be Big5: the Big5 reading stays, and the loss is told.
    cache.dropSamples();
    ASSERT_TRUE(cache.find("a", state, found));
    EXPECT_EQ(found.big5, both.big5);
    EXPECT_TRUE(found.clues.sample.empty());
    EXPECT_TRUE(found.clues.sampleDropped);
    ASSERT_TRUE(cache.find("b", state, found));
    EXPECT_FALSE(found.clues.sampleDropped);

    cache.useFolder("/music/", {.encoding = TagEncoding::Gbk});
    EXPECT_FALSE(cache.has("a"));
}
