// SPDX-License-Identifier: MIT
// The move for file systems without RENAME_NOREPLACE, where a file could be lost or overwritten.
#include "engine/posixfs.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/engine/faultyfs.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

std::string tagged(const std::string &utf8Title)
{
    return mp3WithTag(titleField(gbk(utf8Title)));
}

// The file system as NFS and some FUSE mounts behave: renameat2 knows no RENAME_NOREPLACE.
PosixCalls withoutNoReplace()
{
    PosixCalls calls = PosixCalls::system();
    calls.renameat2 = [](int, const char *, int, const char *, unsigned) {
        errno = EINVAL;
        return -1;
    };
    return calls;
}

Folder open(FileSystem &fs, const TempDir &dir)
{
    SysResult<Folder> folder = fs.openFolder(dir.path());
    EXPECT_TRUE(folder);
    return std::move(*folder);
}

} // namespace

TEST(FallbackMove, MovesWithoutEverReplacingATarget)
{
    TempDir dir;
    const std::string song = tagged("Song");
    const std::string source = dir.write("1.mp3", song);
    dir.write("Taken.mp3", "someone else's");
    PosixFileSystem fs(withoutNoReplace());
    const Folder folder = open(fs, dir);

    const MoveResult taken = fs.move(folder, "1.mp3", "Taken.mp3");
    EXPECT_EQ(taken.status, MoveStatus::TargetExists);
    EXPECT_EQ(readFile(dir.file("Taken.mp3")), "someone else's");
    EXPECT_EQ(readFile(source), song) << "a refused move keeps the source";

    EXPECT_EQ(fs.move(folder, "1.mp3", "1.mp3").status, MoveStatus::TargetExists) << "a file is its own target";
    EXPECT_EQ(readFile(source), song);

    EXPECT_EQ(fs.move(folder, "1.mp3", "New.mp3").status, MoveStatus::Moved);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"New.mp3", "Taken.mp3"}));
    EXPECT_EQ(readFile(dir.file("New.mp3")), song);
}

// Another program moves its own file onto the source name between the link and the unlink.
TEST(FallbackMove, LeavesAFileThatAnotherProgramPutUnderTheSourceName)
{
    TempDir dir;
    const std::string source = dir.write("1.mp3", tagged("Song"));
    const std::string theirs = dir.write("theirs.tmp", "another program's file");
    PosixCalls calls = withoutNoReplace();
    calls.linkat = [&](int fromDir, const char *from, int toDir, const char *to, int flags) {
        const int linked = ::linkat(fromDir, from, toDir, to, flags);
        std::filesystem::rename(theirs, source);
        return linked;
    };
    PosixFileSystem fs(std::move(calls));

    EXPECT_EQ(fs.move(open(fs, dir), "1.mp3", "Song.mp3").status, MoveStatus::Moved);
    EXPECT_EQ(readFile(source), "another program's file");
    EXPECT_EQ(readFile(dir.file("Song.mp3")), tagged("Song"));
}

TEST(FallbackMove, UndoesTheLinkWhenTheSourceCannotBeUnlinked)
{
    TempDir dir;
    dir.write("1.mp3", tagged("Song"));
    PosixCalls calls = withoutNoReplace();
    calls.unlinkat = [&](int dirFd, const char *name, int flags) {
        if (name == std::string("1.mp3")) {
            errno = EPERM;
            return -1;
        }
        return ::unlinkat(dirFd, name, flags);
    };
    PosixFileSystem fs(std::move(calls));

    const MoveResult refused = fs.move(open(fs, dir), "1.mp3", "Song.mp3");
    EXPECT_EQ(refused.status, MoveStatus::Refused);
    EXPECT_EQ(refused.error, EPERM);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"1.mp3"}) << "one name, as before";
}

TEST(FallbackMove, ReportsAFileLeftUnderTwoNames)
{
    TempDir dir;
    dir.write("1.mp3", tagged("Song"));
    dir.write("2.mp3", tagged("Other"));
    PosixCalls calls = withoutNoReplace();
    calls.unlinkat = [](int, const char *, int) {
        errno = EROFS;
        return -1;
    };
    PosixFileSystem fs(std::move(calls));
    Session session;
    session.workPath = dir.path();
    scan(session, fs, 1);
    ScriptedDialogs yes(true);

    const RenameOutcome outcome = renamePass(session, fs, yes, 1);
    EXPECT_EQ(outcome.renamed, 0) << "a file under two names was not renamed";
    ASSERT_EQ(outcome.rows.size(), 2u);
    EXPECT_EQ(outcome.rows[0].status, RowStatus::LeftUnderTwoNames);
    EXPECT_EQ(outcome.rows[0].newName, "Song.mp3");
    EXPECT_EQ(outcome.rows[0].error, EROFS);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"1.mp3", "2.mp3", "Other.mp3", "Song.mp3"}));
}
