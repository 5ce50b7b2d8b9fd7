// SPDX-License-Identifier: MIT
#include "engine/posixfs.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Only the folder is set; every other setting keeps its default.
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
    // By the expected list, a name counts when its last three characters are "mp3" in any letter
    // case, with or without a dot, and ".mp3" alone counts too.
    for (const char *name :
         {"a.mp3", "b.Mp3", "c.mP3", "d.MP3", "xmp3", "mp3", ".mp3", "mp", "song.mp3.bak", "song.mp4", "notes.txt"})
        dir.write(name, "x");
    // A folder with an .mp3 name is left out, and the file inside it is not listed either.
    std::filesystem::create_directory(dir.file("disc1.mp3"));
    dir.write("disc1.mp3/inner.mp3", "x");
    // A link to a file is listed, while links to a folder or to nothing are left out.
    std::filesystem::create_symlink(dir.file("a.mp3"), dir.file("link.mp3"));
    std::filesystem::create_symlink(dir.file("disc1.mp3"), dir.file("dirlink.mp3"));
    std::filesystem::create_symlink(dir.file("gone"), dir.file("dangling.mp3"));

    PosixFileSystem fs;
    Session session = sessionOn(dir.path());
    EXPECT_EQ(scan(session, fs, 1).status, ScanStatus::Complete);
    // Sorted by bytes: '.' comes before the letters, so ".mp3" is first and "link.mp3" precedes
    // "mp3".
    const std::vector<std::string> want = {".mp3", "a.mp3", "b.Mp3", "c.mP3", "d.MP3", "link.mp3", "mp3", "xmp3"};
    EXPECT_EQ(session.table.List1, want);
    ASSERT_EQ(session.table.List1_full(dir.path()).size(), want.size());
    // rfind(prefix, 0) returns 0 only when the path begins with the folder and a slash.
    for (const std::string &path : session.table.List1_full(dir.path()))
        EXPECT_EQ(path.rfind(dir.path() + "/", 0), 0u) << path;
    EXPECT_EQ(session.table.List2.size(), want.size()) << "the scan ends with the preview";
}

TEST(Scan, MissingOrEmptyFolderGivesEmptyTable)
{
    TempDir dir;
    PosixFileSystem fs;
    // A missing folder, an empty one and an empty path, each started with stale rows, must all end
    // with an empty table and no serials.
    for (const std::string &folder : {dir.file("missing"), dir.path(), std::string()}) {
        SCOPED_TRACE(folder);
        Session session = sessionOn(folder);
        session.table.List1 = {"stale.mp3"};
        session.table.listed = {0};
        session.table.List2 = {"stale"};
        const ScanResult result = scan(session, fs, 1);
        // Only the missing folder's status is fixed below; the other two may end either complete
        // or unreadable.
        EXPECT_NE(result.status, ScanStatus::Incomplete);
        EXPECT_TRUE(session.table.List1.empty());
        EXPECT_EQ(session.table.rowCount(), 0u);
        EXPECT_TRUE(session.table.List2.empty());
        EXPECT_EQ(session.serials, 0);
    }
    Session missing = sessionOn(dir.file("missing"));
    const ScanResult result = scan(missing, fs, 1);
    EXPECT_EQ(result.status, ScanStatus::FolderUnreadable);
    EXPECT_EQ(result.error, ENOENT) << "the system's own reason";
}

TEST(Scan, TrailingSlashIsAcceptedAndSelectionIsCleared)
{
    TempDir dir;
    dir.write("1.mp3", mp3WithTag(titleField("One")));
    PosixFileSystem fs;
    Session session = sessionOn(dir.path() + "/");
    scan(session, fs, 1);
    // Row 0 is selected between the two scans, so the second scan must clear it.
    session.table.selected[0] = 1;
    scan(session, fs, 1);
    ASSERT_EQ(session.table.List1.size(), 1u);
    EXPECT_FALSE(session.table.isSelected(0));
    EXPECT_EQ(session.table.List2[0], "One.mp3");
}

namespace {

// Lists the real folder's files in an order of its own, as a file system may.
class ReversedListing final : public ForwardingFileSystem
{
public:
    ReversedListing() : ForwardingFileSystem(std::make_unique<PosixFileSystem>()) {}
    SysStatus list(const Folder &folder, Listing &out) override
    {
        // The inner listing's status is returned unchanged, and only the order of the files is
        // altered, to descending.
        const SysStatus listed = inner().list(folder, out);
        std::sort(out.files.rbegin(), out.files.rend());
        return listed;
    }
};

} // namespace

TEST(Scan, List1IsSortedWhileList1FullKeepsTheListingsOrder)
{
    TempDir dir;
    for (const char *name : {"10.mp3", "2.mp3", "b.mp3", "A.mp3"})
        dir.write(name, "x");
    ReversedListing fs;
    Session session = sessionOn(dir.path());
    scan(session, fs, 1);
    // "2" comes before "10", so digits are compared as numbers rather than byte by byte.
    EXPECT_EQ(session.table.List1, (std::vector<std::string>{"2.mp3", "10.mp3", "A.mp3", "b.mp3"}));
    // Descending bytes give b, A, 2, 10, the order ReversedListing produced.
    EXPECT_EQ(session.table.List1_full(dir.path()),
              (std::vector<std::string>{dir.file("b.mp3"), dir.file("A.mp3"), dir.file("2.mp3"), dir.file("10.mp3")}));
}
