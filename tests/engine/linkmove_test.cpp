// SPDX-License-Identifier: MIT
// The move for file systems without RENAME_NOREPLACE, where a file could be lost or overwritten.
#include "engine/journal.h"
#include "engine/posixfs.h"
#include "engine/privatename.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Tests the move PosixFileSystem makes when renameat2 rejects RENAME_NOREPLACE, using
// withoutNoReplace to make the real calls refuse that flag. From the steps the tests name, the
// move links the file under the target name, parks the source under the private name, and then
// drops the parked name. Each test wraps linkat, renameat2 or unlinkat in PosixCalls to make
// another program's files appear, or a step fail, at a chosen moment, then checks the folder
// through contents. A move cut short must report MoveStatus::LeftUnderTwoNames with the surviving
// extra name in leftOver, and a full scan and renameConfirmed pass must carry that into its rows.
std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// The file system as NFS and some FUSE mounts behave: renameat2 knows no RENAME_NOREPLACE.
PosixCalls withoutNoReplace()
{
    PosixCalls calls = PosixCalls::system();
    // Only calls carrying RENAME_NOREPLACE fail, with EINVAL; any other flags reach the real
    // renameat2, so the engine has to move files without that flag.
    calls.renameat2 = [](int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
        if ((flags & RENAME_NOREPLACE) != 0) {
            errno = EINVAL;
            return -1;
        }
        return ::renameat2(fromDir, from, toDir, to, flags);
    };
    return calls;
}

Folder open(FileSystem &fs, const TempDir &dir)
{
    // Records a test failure when the folder cannot be opened, then still dereferences the result.
    SysResult<Folder> folder = fs.openFolder(dir.path());
    EXPECT_TRUE(folder);
    return std::move(*folder);
}

// Every file of the folder by name, with its contents.
std::map<std::string, std::string> contents(const TempDir &dir)
{
    // A std::map keeps the names sorted, so whole folders compare equal whatever order dir.names()
    // lists them in.
    std::map<std::string, std::string> files;
    for (const std::string &name : dir.names())
        files[name] = readFile(dir.file(name));
    return files;
}

// Private name handed to every move; the first test writes a file under it to check the move will
// not park over it.
const std::string kPrivate = ".kelvaro-test-m0";

} // namespace

TEST(FallbackMove, MovesWithoutEverReplacingATarget)
{
    TempDir dir;
    const std::string song = "our song";
    const std::string source = dir.write("1.mp3", song);
    dir.write("Taken.mp3", "someone else's");
    PosixFileSystem fs(withoutNoReplace());
    const Folder folder = open(fs, dir);

    // A target that exists is refused with TargetExists, and both files keep their contents.
    const MoveResult taken = fs.move(folder, "1.mp3", "Taken.mp3", kPrivate);
    EXPECT_EQ(taken.status, MoveStatus::TargetExists);
    EXPECT_EQ(readFile(dir.file("Taken.mp3")), "someone else's");
    EXPECT_EQ(readFile(source), song) << "a refused move keeps the source";

    // Moving a file onto its own name is refused the same way and leaves it untouched.
    EXPECT_EQ(fs.move(folder, "1.mp3", "1.mp3", kPrivate).status, MoveStatus::TargetExists)
        << "a file is its own target";
    EXPECT_EQ(readFile(source), song);

    // A file already under the private name makes the move fail with EEXIST rather than park the
    // source over it.
    dir.write(kPrivate, "not private after all");
    EXPECT_EQ(fs.move(folder, "1.mp3", "New.mp3", kPrivate).error, EEXIST) << "nothing is parked over a file";
    std::filesystem::remove(dir.file(kPrivate));

    // Once the private name is free the move succeeds, and only New.mp3 and Taken.mp3 remain, so
    // the parked name was dropped.
    EXPECT_EQ(fs.move(folder, "1.mp3", "New.mp3", kPrivate).status, MoveStatus::Moved);
    EXPECT_EQ(contents(dir), (std::map<std::string, std::string>{{"New.mp3", song}, {"Taken.mp3", "someone else's"}}));
}

// Another program puts a file of its own under the source name at each step of the move: after the
// link, after the source was parked, and once more while its file is being put back.
TEST(FallbackMove, AFileAnotherProgramPutsUnderTheSourceNameSurvivesEveryStep)
{
    struct Case
    {
        const char *step;
        int links;   // the link call after which their file arrives (1: the move's link)
        int renames; // the rename call after which it arrives (1: the parking)
        bool again;  // a second file of theirs takes the source name while the first is put back
    };
    // Each case picks the one call after which their file is renamed onto the source name; a count
    // of 0 never matches, because each counter is at least 1 once it has been incremented.
    const Case cases[] = {
        {"after the link", 1, 0, false},
        {"after the parking", 0, 1, false},
        {"after the link, and again while it is put back", 1, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const std::string song = "our song";
        const std::string source = dir.write("1.mp3", song);
        dir.write("theirs.tmp", "their file");
        dir.write("theirs2.tmp", "their second file");
        // Declared inside the loop, so every case starts counting from zero.
        int links = 0;
        int renames = 0;
        PosixCalls calls = withoutNoReplace();
        // The wrapper below calls this copy, so it reaches the flag-refusing renameat2 instead of
        // calling itself.
        const PosixCalls real = calls;
        calls.linkat = [&](int fromDir, const char *from, int toDir, const char *to, int flags) {
            // In the again case the second file lands on the source name just before the second
            // link, which is the one that puts their first file back.
            if (c.again && links == 1)
                std::filesystem::rename(dir.file("theirs2.tmp"), source);
            const int linked = ::linkat(fromDir, from, toDir, to, flags);
            // The count is bumped after the real call, so with links set to 1 their file arrives
            // right after the move's first link succeeds.
            if (++links == c.links)
                std::filesystem::rename(dir.file("theirs.tmp"), source);
            return linked;
        };
        calls.renameat2 = [&](int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
            const int renamed = real.renameat2(fromDir, from, toDir, to, flags);
            // Only renames that succeed are counted; with renames set to 1, their file arrives
            // right after the source is parked.
            if (renamed == 0 && ++renames == c.renames)
                std::filesystem::rename(dir.file("theirs.tmp"), source);
            return renamed;
        };
        PosixFileSystem fs(std::move(calls));

        const MoveResult moved = fs.move(open(fs, dir), "1.mp3", "Song.mp3", kPrivate);
        EXPECT_EQ(moved.status, MoveStatus::Moved);
        EXPECT_EQ(readFile(dir.file("Song.mp3")), song);
        std::map<std::string, std::string> files = contents(dir);
        // Song.mp3 was already checked; their temporary names are dropped so only the source name
        // and any left-over name are compared.
        files.erase("Song.mp3");
        files.erase("theirs.tmp");
        files.erase("theirs2.tmp");
        if (c.again) {
            // When a second file of theirs holds the source name, the first cannot go back there
            // and stays under the private name, which leftOver reports.
            EXPECT_EQ(moved.leftOver, kPrivate) << "their first file is left where it can be found, and named";
            EXPECT_EQ(files,
                      (std::map<std::string, std::string>{{"1.mp3", "their second file"}, {kPrivate, "their file"}}));
        } else {
            // Otherwise nothing is left over and their file ends up under the source name.
            EXPECT_EQ(moved.leftOver, "");
            EXPECT_EQ(files, (std::map<std::string, std::string>{{"1.mp3", "their file"}}));
        }
    }
}

// A move cut short keeps the file under two names, never under none, and says which.
TEST(FallbackMove, AMoveCutShortLeavesTheFileUnderTwoNames)
{
    struct Case
    {
        const char *step;
        bool parkFails;
        const char *leftOver;
    };
    const Case cases[] = {{"the source cannot be parked", true, "1.mp3"},
                          {"the parked name cannot be dropped", false, ".kelvaro-test-m0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        TempDir dir;
        const std::string song = "our song";
        dir.write("1.mp3", song);
        PosixCalls calls = withoutNoReplace();
        // Every rename fails: EINVAL for RENAME_NOREPLACE so the link-based move is used, and
        // EPERM for the parking. In the other case unlinkat fails with EROFS, so the parked name
        // cannot be dropped.
        if (c.parkFails)
            calls.renameat2 = [](int, const char *, int, const char *, unsigned flags) {
                errno = (flags & RENAME_NOREPLACE) != 0 ? EINVAL : EPERM;
                return -1;
            };
        else
            calls.unlinkat = [](int, const char *, int) {
                errno = EROFS;
                return -1;
            };
        PosixFileSystem fs(std::move(calls));

        const MoveResult moved = fs.move(open(fs, dir), "1.mp3", "Song.mp3", kPrivate);
        EXPECT_EQ(moved.status, MoveStatus::LeftUnderTwoNames);
        EXPECT_EQ(moved.leftOver, c.leftOver);
        // In both cases the song exists under exactly two names, the target and the one named in
        // leftOver.
        EXPECT_EQ(contents(dir), (std::map<std::string, std::string>{{c.leftOver, song}, {"Song.mp3", song}}));
    }
}

TEST(FallbackMove, ASecondNameIsDroppedOnlyWhileItIsThatFileAndNotItsLast)
{
    TempDir dir;
    dir.write("Song.mp3", tagged("Song"));
    // The hard link makes 1.mp3 a second name for the same file as Song.mp3.
    ASSERT_EQ(::link(dir.file("Song.mp3").c_str(), dir.file("1.mp3").c_str()), 0);
    dir.write("other.mp3", "another file");
    PosixFileSystem fs;
    const Folder folder = open(fs, dir);
    // States are taken while Song.mp3 has two names and other.mp3 has one; the calls below compare
    // names against them.
    const FileState song = *fs.fileState(folder, "Song.mp3");
    const FileState other = *fs.fileState(folder, "other.mp3");

    // other.mp3 is not the file that song describes, so it is refused with ESTALE.
    EXPECT_EQ(fs.dropSecondName(folder, "other.mp3", song, kPrivate).error(), ESTALE);
    EXPECT_EQ(fs.dropSecondName(folder, "other.mp3", other, kPrivate).error(), ESTALE) << "its only name";
    // Both refusals leave the folder as it was, with other.mp3 still present.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"1.mp3", "Song.mp3", "other.mp3"})) << "put back";
    EXPECT_TRUE(fs.dropSecondName(folder, "1.mp3", song, kPrivate));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"Song.mp3", "other.mp3"}));
    // After 1.mp3 is dropped Song.mp3 is the file's only name, so the same state is now refused.
    EXPECT_EQ(fs.dropSecondName(folder, "Song.mp3", song, kPrivate).error(), ESTALE) << "now its last name";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"Song.mp3", "other.mp3"}));
}

TEST(FallbackMove, APassReportsAFileLeftUnderTwoNames)
{
    TempDir dir;
    dir.write("1.mp3", tagged("Song"));
    dir.write("2.mp3", tagged("Other"));
    PosixCalls calls = withoutNoReplace();
    // Every unlink fails, so each move in the pass stops with the file under two names.
    calls.unlinkat = [](int, const char *, int) {
        errno = EROFS;
        return -1;
    };
    PosixFileSystem fs(std::move(calls));
    Session session;
    session.workPath = dir.path();
    scan(session, fs, 1);

    const RenameOutcome outcome = renameConfirmed(session, fs);
    // Neither file counts as renamed, though each now has its new name.
    EXPECT_EQ(outcome.renamed, 0) << "a file under two names was not renamed";
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].status, RowStatus::LeftUnderTwoNames);
    EXPECT_EQ(outcome.rows[0].newName, "Song.mp3");
    EXPECT_EQ(outcome.rows[0].error, EROFS);
    // The name left behind is the move's parked name, so it must pass isPrivateName.
    EXPECT_TRUE(isPrivateName(outcome.rows[0].leftOver)) << outcome.rows[0].leftOver;
    // Two strays, one parked name left by each of the two moves.
    EXPECT_EQ(session.table.strays.size(), 2u) << "the closing scan finds the names left behind";
    EXPECT_EQ(session.table.List1, (std::vector<std::string>{"Other.mp3", "Song.mp3"}));
}
