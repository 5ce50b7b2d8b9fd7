// SPDX-License-Identifier: MIT
#include "engine/batch.h"
#include "engine/filesystem.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

Session sessionOn(const std::string &folder)
{
    Session session;
    session.workPath = folder;
    return session;
}

} // namespace

TEST(Scan, ListsMp3NamesOnlyAndNeverFolders)
{
    TempDir dir;
    for (const char *name :
         {"a.mp3", "b.Mp3", "c.mP3", "d.MP3", "xmp3", "mp3", ".mp3", "mp", "song.mp3.bak", "song.mp4", "notes.txt"})
        dir.write(name, "x");
    std::filesystem::create_directory(dir.file("disc1.mp3"));
    dir.write("disc1.mp3/inner.mp3", "x");
    std::filesystem::create_symlink(dir.file("a.mp3"), dir.file("link.mp3"));
    std::filesystem::create_symlink(dir.file("disc1.mp3"), dir.file("dirlink.mp3"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling.mp3"));

    PosixFileSystem fs;
    Session session = sessionOn(dir.path());
    EXPECT_EQ(scan(session, fs), ScanStatus::Complete);
    const std::vector<std::string> want = {".mp3", "a.mp3", "b.Mp3", "c.mP3", "d.MP3", "link.mp3", "mp3", "xmp3"};
    EXPECT_EQ(session.table.List1, want);
    ASSERT_EQ(session.table.List1_full.size(), want.size());
    for (const std::string &path : session.table.List1_full)
        EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u) << path;
    EXPECT_EQ(session.table.List2.size(), want.size()) << "the scan ends with the preview";
}

TEST(Scan, MissingOrEmptyFolderGivesEmptyTable)
{
    TempDir dir;
    PosixFileSystem fs;
    for (const std::string &folder : {dir.file("missing"), dir.path(), std::string()}) {
        SCOPED_TRACE(folder);
        Session session = sessionOn(folder);
        session.table.List1 = {"stale.mp3"};
        session.table.List1_full = {"/x/stale.mp3"};
        session.table.List2 = {"stale"};
        const ScanStatus status = scan(session, fs);
        EXPECT_NE(status, ScanStatus::Incomplete);
        EXPECT_TRUE(session.table.List1.empty());
        EXPECT_TRUE(session.table.List1_full.empty());
        EXPECT_TRUE(session.table.List2.empty());
        EXPECT_EQ(session.serials, 0);
    }
    Session missing = sessionOn(dir.file("missing"));
    EXPECT_EQ(scan(missing, fs), ScanStatus::FolderUnreadable);
}

TEST(Scan, TrailingSlashIsAcceptedAndSelectionIsCleared)
{
    TempDir dir;
    dir.write("1.mp3", mp3WithTag(titleField("One")));
    PosixFileSystem fs;
    Session session = sessionOn(dir.path() + "/");
    scan(session, fs);
    session.table.selected[0] = 1;
    scan(session, fs);
    ASSERT_EQ(session.table.List1.size(), 1u);
    EXPECT_FALSE(session.table.isSelected(0));
    EXPECT_EQ(session.table.List2[0], "One.mp3");
}

TEST(NaturalOrder, SortsNumbersByValue)
{
    std::vector<std::string> names = {"10.mp3", "9.mp3",  "b.mp3", "01.mp3", "1.mp3",   "A10.mp3",
                                      "a2.mp3", "歌.mp3", "B.mp3", "2.mp3",  "100.mp3", "a.mp3"};
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return naturalLess(a, b); });
    // Runs compare whole: "a" is a prefix of "a.mp", so a2.mp3 comes before a.mp3.
    const std::vector<std::string> want = {"1.mp3",  "01.mp3",  "2.mp3", "9.mp3", "10.mp3", "100.mp3",
                                           "a2.mp3", "A10.mp3", "a.mp3", "B.mp3", "b.mp3",  "歌.mp3"};
    EXPECT_EQ(names, want);
}

TEST(NaturalOrder, IsAStrictOrder)
{
    const std::vector<std::string> names = {"a", "A", "a1", "a01", "a1b", "1", "01", "", "a 1", "歌", "z", "Z10"};
    for (const std::string &a : names) {
        EXPECT_FALSE(naturalLess(a, a)) << a;
        for (const std::string &b : names) {
            if (a != b) {
                EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
            }
        }
    }
}

// The scan sorts by keys; any pair they order differently from the comparison would be listed wrongly.
TEST(NaturalOrder, SortKeysAgreeWithTheComparison)
{
    const std::string alphabet = "0019aAbZ.- _~\xB8\xE8\x80";
    std::mt19937 random(7);
    const auto name = [&] {
        std::string text(random() % 8, ' ');
        for (char &c : text)
            c = alphabet[random() % alphabet.size()];
        return text;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = name();
        const std::string b = name();
        const std::string ka = naturalKey(a);
        const std::string kb = naturalKey(b);
        const bool byKey = ka < kb || (ka == kb && a < b);
        ASSERT_EQ(byKey, naturalLess(a, b)) << "'" << a << "' / '" << b << "'";
    }
}
