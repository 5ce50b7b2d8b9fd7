// SPDX-License-Identifier: MIT
// The places where a user's file could be lost, wrongly moved or wrongly reported.
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// Each test renames through the same file system it scanned with, so faults set on it after the
// scan only strike the rename.
Session scannedSession(const std::string &folder, FileSystem &fs)
{
    Session session;
    session.workPath = folder;
    scan(session, fs, 1);
    return session;
}

RenameOutcome renameAll(Session &session, FileSystem &fs)
{
    return renameConfirmed(session, fs);
}

} // namespace

TEST(Guards, ATagNamingASubfolderNeverMovesTheFileIntoIt)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("live"));
    dir.write("1.mp3", tagged("live/Song"));
    dir.write("2.mp3", tagged("//Song")); // only leading slashes: stays in the folder
    PosixFileSystem fs;
    Session session = scannedSession(dir.path(), fs);
    // The preview column already shows the outcome: the failure text for the subfolder title, and
    // the plain name left after the leading slashes are dropped.
    EXPECT_EQ(session.table.List2, (std::vector<std::string>{"转换失败", "Song.mp3"})) << "as the file will be named";

    const RenameOutcome outcome = renameAll(session, fs);
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].status, RowStatus::LeavesFolder);
    EXPECT_EQ(outcome.rows[1].status, RowStatus::Renamed);
    // The subfolder staying empty and 1.mp3 keeping its name show that nothing was moved, not even
    // partly.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("live")));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"1.mp3", "Song.mp3", "live"}));
}

// Without a non-blocking open the reader would wait for a writer for ever; a watchdog stands in for
// one, so a broken guard fails the test instead of hanging it.
TEST(Guards, AFifoPutInAFilesPlaceAfterTheScanNeverBlocks)
{
    TempDir dir;
    const std::string swapped = dir.write("1.mp3", tagged("Song"));
    dir.write("2.mp3", tagged("Two"));
    PosixFileSystem fs;
    Session session = scannedSession(dir.path(), fs);
    // The FIFO takes the file's name only after the scan, so the scan saw a regular file and the
    // row is still in scope.
    std::filesystem::remove(swapped);
    ASSERT_EQ(mkfifo(swapped.c_str(), 0600), 0);

    std::atomic<bool> done{false};
    std::atomic<bool> unblocked{false};
    // The watchdog waits up to 300 × 10 ms = 3 s. After that it keeps opening the FIFO for writing
    // without blocking, which lets a stuck reader go on, and it records that it had to.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            unblocked = true;
            const int fd = ::open(swapped.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Preview and rename both run while the watchdog is armed, so a blocking open in either one
    // trips it.
    preview(session, fs, 1);
    const RenameOutcome outcome = renameAll(session, fs);
    // Setting done before the join lets the watchdog's loops end. Without it, join would wait for
    // ever.
    done = true;
    watchdog.join();

    EXPECT_FALSE(unblocked) << "reading the FIFO blocked";
    ASSERT_EQ(outcome.rows.size(), 2u);
    // Only the FIFO's row is lost: the other file is still renamed.
    EXPECT_EQ(outcome.rows[0].status, RowStatus::Unreadable);
    EXPECT_EQ(outcome.rows[1].status, RowStatus::Renamed);
}

TEST(Guards, EachRowInScopeReportsWhatBecameOfIt)
{
    TempDir dir;
    dir.write("1.mp3", tagged("Taken"));
    // Taken.mp3 holds the name that 1.mp3's tag asks for. Holding only "x", it has no tag itself
    // and ends the list as its own row.
    dir.write("Taken.mp3", "x");
    dir.write("2.mp3", mp3WithoutTag());
    dir.write("3.mp3", tagged("Gone"));
    dir.write("4.mp3", tagged("Refused"));
    dir.write("5.mp3", tagged("a/b"));
    dir.write("6.mp3", tagged("Fine"));
    dir.write("7.mp3", tagged("Vanishes"));
    FaultyFileSystem fs;
    Session session = scannedSession(dir.path(), fs);
    // 3.mp3 is removed after the scan, and 7.mp3 only at the moment of its move. Both are reported
    // Gone, with the name they would have had.
    std::filesystem::remove(dir.file("3.mp3"));
    // The refused move is expected to carry its errno, EACCES, in the row checked below.
    fs.refuseMove.insert(dir.file("4.mp3"));
    fs.beforeMove = [&](const std::string &from, const std::string &) {
        if (from == dir.file("7.mp3"))
            std::filesystem::remove(from); // gone after its title was read
    };

    const RenameOutcome outcome = renameAll(session, fs);
    struct Want
    {
        const char *oldName;
        RowStatus status;
        const char *newName;
    };
    // The rows are expected in this order, with the digit names before Taken.mp3.
    const Want want[] = {
        {"1.mp3", RowStatus::NameTaken, "Taken.mp3"},  {"2.mp3", RowStatus::NoTag, ""},
        {"3.mp3", RowStatus::Gone, "Gone.mp3"},        {"4.mp3", RowStatus::Refused, "Refused.mp3"},
        {"5.mp3", RowStatus::LeavesFolder, "a/b.mp3"}, {"6.mp3", RowStatus::Renamed, "Fine.mp3"},
        {"7.mp3", RowStatus::Gone, "Vanishes.mp3"},    {"Taken.mp3", RowStatus::NoTag, ""},
    };
    ASSERT_EQ(outcome.rows.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].oldName);
        EXPECT_EQ(outcome.rows[i].oldName, want[i].oldName);
        EXPECT_EQ(outcome.rows[i].status, want[i].status);
        EXPECT_EQ(outcome.rows[i].newName, want[i].newName);
    }
    EXPECT_EQ(outcome.rows[3].error, EACCES);
    // All 8 rows count as processed, including those without a tag. Only 6.mp3 counts as renamed.
    EXPECT_EQ(outcome.processed, 8);
    EXPECT_EQ(outcome.renamed, 1);
}
