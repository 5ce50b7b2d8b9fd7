// SPDX-License-Identifier: MIT
// Undo holds whatever happens between a rename and its undo: reruns, partial undos, a clock stepped back,
// two runs at once, kills anywhere, journals of other folders or of older versions. In each, no file is lost,
// none ends under two names, and every outcome says what was done.
#include "engine/hex.h"
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/privatename.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/undo.h"
#include "tests/engine/confirmed.h"
#include "tests/engine/faultyfs.h"
#include "tests/engine/printers.h"
#include "tests/engine/undotesting.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Runs `work` in a child process and returns its exit status; the child dies where its calls say.
int inChild(const std::function<void()> &work)
{
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(3);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class UndoHolds : public ::testing::Test
{
protected:
    // Scans the folder, previews and renames what the preview shows.
    RenameOutcome rename(FileSystem &fs, JournalStore &journals, Numbering numbering = Numbering::None)
    {
        Session session = sessionOf(dir);
        scan(session, fs, 1);
        session.numbering = numbering;
        preview(session, fs, 1);
        return renameConfirmed(session, fs, &journals, {.pid = 42});
    }
    RenameOutcome rename(FileSystem &fs, Numbering numbering = Numbering::None) { return rename(fs, store, numbering); }
    // Plans an undo of the folder; runs it when it is ready.
    UndoOutcome undo(FileSystem &fs, UndoPlan::State expected = UndoPlan::State::Ready)
    {
        UndoPlan plan = planUndo(sessionOf(dir), fs, store);
        EXPECT_EQ(plan.state, expected) << int(plan.store.kind) << " " << plan.store.path;
        if (plan.state != UndoPlan::State::Ready)
            return {};
        return runUndo(sessionOf(dir), fs, plan, {});
    }
    std::string placeOf(const TempDir &folder) const
    {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(folder.path().c_str(), &st), 0);
        return state.path() + "/" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    }
    // The journals of the folder, oldest first by name.
    std::vector<std::string> journals(const TempDir &folder) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(placeOf(folder), error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void writeAlbum(int songs = 3)
    {
        const char *titles[] = {"晴天", "七里香", "稻香", "夜曲", "告白气球"};
        for (int i = 0; i < songs; ++i)
            dir.write("0" + std::to_string(i + 1) + ".mp3", tagged(titles[i]));
    }

    TempDir dir;
    TempDir state;
    JournalStore store{state.path()};
};

} // namespace

// Reruns of a rename that move nothing leave no journal, so they never push the real one out of reach.
TEST_F(UndoHolds, TwentyRerunsThatMoveNothingKeepTheUndo)
{
    writeAlbum();
    PosixFileSystem fs;
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(rename(fs).renamed, 3);
    for (int rerun = 0; rerun < int(JournalStore::kKept) + 1; ++rerun)
        ASSERT_EQ(rename(fs).renamed, 0);
    EXPECT_EQ(journals(dir).size(), 1u) << "a pass that moves nothing leaves nothing";
    EXPECT_EQ(undo(fs).restored, 3);
    EXPECT_EQ(snapshot(dir), before);
}

// An undo that must leave a file keeps its journal open for it: once the obstacle is gone, the next undo
// takes that file back first, and only the one after goes one pass further back.
TEST_F(UndoHolds, APartialUndoKeepsWhatItCouldNotDo)
{
    writeAlbum();
    PosixFileSystem fs;
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(rename(fs, Numbering::Sequence).renamed, 3); // 01晴天.mp3 ...
    const Snapshot numbered = snapshot(dir);
    ASSERT_EQ(rename(fs).renamed, 3); // 晴天.mp3 ...
    dir.write("01晴天.mp3", "another program's file under the old name");

    UndoOutcome partial = undo(fs);
    EXPECT_EQ(partial.restored, 2);
    EXPECT_FALSE(everyFileBack(partial));
    EXPECT_TRUE(journals(dir).back().ends_with(".journal")) << "not undone: " << journals(dir).back();

    std::filesystem::remove(dir.file("01晴天.mp3"));
    UndoPlan again = planUndo(sessionOf(dir), fs, store);
    ASSERT_EQ(again.state, UndoPlan::State::Ready);
    EXPECT_TRUE(again.again) << "said to be the files left last time";
    ASSERT_EQ(again.moves.size(), 1u);
    EXPECT_EQ(again.moves[0].to, "晴天.mp3");
    const UndoOutcome rest = runUndo(sessionOf(dir), fs, again, {});
    EXPECT_TRUE(everyFileBack(rest));
    again = UndoPlan();
    EXPECT_EQ(snapshot(dir), numbered);
    EXPECT_TRUE(journals(dir).back().ends_with(".undone"));

    EXPECT_EQ(undo(fs).restored, 3) << "then one pass further back";
    EXPECT_EQ(snapshot(dir), before);
}

// Passes are ordered by their numbers: a clock stepped back between two passes changes nothing.
TEST_F(UndoHolds, AClockSteppedBackChangesNoOrder)
{
    writeAlbum(1);
    FaultyFileSystem fs;
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(rename(fs, Numbering::Sequence).renamed, 1); // 01晴天.mp3
    const Snapshot first = snapshot(dir);
    fs.clockOffsetNs = -86'400'000'000'000; // a day back
    ASSERT_EQ(rename(fs).renamed, 1);       // 晴天.mp3
    EXPECT_EQ(undo(fs).restored, 1);
    EXPECT_EQ(snapshot(dir), first) << "the newest pass first, whatever its time";
    EXPECT_EQ(undo(fs).restored, 1);
    EXPECT_EQ(snapshot(dir), before);
}

// Two runs on one folder at once: the second is told the folder is busy and by what, and moves nothing,
// also through the fallback move of file systems without RENAME_NOREPLACE.
TEST_F(UndoHolds, TwoRunsOnOneFolderNeverMeet)
{
    writeAlbum();
    PosixFileSystem fs(withoutNoReplace());
    const Snapshot before = snapshot(dir);
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first run: its question waits, with the folder's lock held.
        JournalStore mine(state.path());
        Session session = sessionOf(dir);
        scan(session, fs, 1);
        RenamePlan plan = planRename(session, fs, &mine);
        char byte = plan.state == RenamePlan::State::Ready ? 'y' : 'n';
        (void)!::write(toParent[1], &byte, 1);
        (void)!::read(toChild[0], &byte, 1);
        const RenameOutcome outcome = runRename(session, fs, plan, {.pid = int(getpid())});
        _exit(outcome.renamed == 3 ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(::read(toParent[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    Session second = sessionOf(dir);
    scan(second, fs, 1);
    RenamePlan busy = planRename(second, fs, &store);
    EXPECT_EQ(busy.state, RenamePlan::State::Busy);
    EXPECT_EQ(busy.store.holder, "rename " + std::to_string(child));
    EXPECT_EQ(runRename(second, fs, busy, {}).processed, 0) << "nothing may move";
    UndoPlan undoBusy = planUndo(sessionOf(dir), fs, store);
    EXPECT_EQ(undoBusy.state, UndoPlan::State::Busy);
    EXPECT_EQ(snapshot(dir), before);

    ASSERT_EQ(::write(toChild[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"七里香.mp3", "晴天.mp3", "稻香.mp3"})) << "one name each";
    EXPECT_EQ(undo(fs).restored, 3) << "the lock went with its holder";
    EXPECT_EQ(snapshot(dir), before);
}

// An undo killed anywhere, the fallback move included, is finished by the next run: every file has one
// name, no private name is left, and undo goes on to give back the folder as it was.
TEST_F(UndoHolds, AnUndoKilledAnywhereIsFinishedByTheNextRun)
{
    const KillPoint cases[] = {
        {.what = "after its back lines", .noReplace = false, .call = "write", .k = 2},
        {.what = "after one move back", .noReplace = false, .call = "rename", .k = 2},
        {.what = "in the fallback, after the link", .noReplace = true, .call = "link", .k = 1},
        {.what = "in the fallback, after parking the file", .noReplace = true, .call = "rename", .k = 2},
        {.what = "in the fallback, after the second file", .noReplace = true, .call = "link", .k = 2},
    };
    for (const KillPoint &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (int i = 1; i <= 4; ++i)
            folder.write("0" + std::to_string(i) + ".mp3", tagged("歌" + std::to_string(i)));
        const Snapshot before = snapshot(folder);
        TempDir journals;
        {
            JournalStore renaming(journals.path());
            PosixFileSystem fs(c.noReplace ? withoutNoReplace() : PosixCalls::system());
            Session session = sessionOf(folder);
            scan(session, fs, 1);
            ASSERT_EQ(renameConfirmed(session, fs, &renaming).renamed, 4);
        }
        const int died = inChild([&] {
            // The store counts too: its rename to .open comes first, and its lock's note is the first write.
            const PosixCalls calls = dyingAfter(c.noReplace ? withoutNoReplace() : PosixCalls::system(), c.call, c.k);
            JournalStore undoing(journals.path(), calls);
            PosixFileSystem fs(calls);
            UndoPlan plan = planUndo(sessionOf(folder), fs, undoing);
            if (plan.state == UndoPlan::State::Ready)
                runUndo(sessionOf(folder), fs, plan, {});
        });
        EXPECT_EQ(died, 0) << "the child died where it was told to";

        JournalStore next(journals.path());
        PosixFileSystem fs(c.noReplace ? withoutNoReplace() : PosixCalls::system());
        for (int round = 0; round < 2; ++round) {
            UndoPlan plan = planUndo(sessionOf(folder), fs, next);
            if (plan.state != UndoPlan::State::Ready)
                break;
            runUndo(sessionOf(folder), fs, plan, {});
        }
        EXPECT_EQ(snapshot(folder), before);
        for (const std::string &name : folder.names())
            EXPECT_FALSE(isPrivateName(name)) << name;
    }
}

// Each batch of move lines is on disk before the first move of the batch, and the batches grow, so a large
// folder costs a handful of syncs.
TEST_F(UndoHolds, EachBatchIsOnDiskBeforeItsFirstMove)
{
    for (int i = 0; i < 200; ++i)
        dir.write("f" + std::to_string(1000 + i) + ".mp3", tagged("歌" + std::to_string(i)));
    auto events = std::make_shared<std::string>();
    PosixCalls journalled = PosixCalls::system();
    journalled.fdatasync = [events](int fd) {
        *events += 's';
        return ::fdatasync(fd);
    };
    PosixCalls moving = PosixCalls::system();
    moving.renameat2 = [events](int a, const char *b, int c, const char *d, unsigned e) {
        *events += 'm';
        return ::renameat2(a, b, c, d, e);
    };
    JournalStore syncing(state.path(), journalled);
    PosixFileSystem fs(moving);
    Session session = sessionOf(dir);
    scan(session, fs, 1);
    ASSERT_EQ(renameConfirmed(session, fs, &syncing).renamed, 200);
    const std::string want = "s" + std::string(64, 'm') + "s" + std::string(136, 'm') + "s";
    EXPECT_EQ(*events, want) << "a sync before each batch's moves, and one for the end";
}

// A journal found under this folder's key that was written for another folder (an inode reused by a new
// folder, a store copied from another machine) is never applied here.
TEST_F(UndoHolds, AJournalOfAnotherFolderIsNeverApplied)
{
    writeAlbum(2);
    PosixFileSystem fs;
    ASSERT_EQ(rename(fs).renamed, 2);
    struct statx born
    {
    };
    if (::statx(AT_FDCWD, dir.path().c_str(), 0, STATX_BTIME, &born) != 0 || (born.stx_mask & STATX_BTIME) == 0)
        GTEST_SKIP() << "this file system keeps no creation times";
    const std::string path = placeOf(dir) + "/" + journals(dir).back();
    std::string text = readFile(path);
    // The same place on the disk, created at another time: what a reused inode looks like.
    const std::size_t folderLine = text.find("folder ");
    const std::size_t lineEnd = text.find('\n', folderLine);
    std::string record = text.substr(folderLine, text.rfind(' ', lineEnd) - folderLine);
    EXPECT_EQ(record.substr(record.rfind(' ') + 1),
              std::to_string(std::int64_t(born.stx_btime.tv_sec) * 1'000'000'000 + born.stx_btime.tv_nsec))
        << "the pass's journal knows the folder by its creation time too";
    record = record.substr(0, record.rfind(' ')) + " 5";
    text.replace(folderLine, lineEnd + 1 - folderLine, journalLine(record));
    std::filesystem::remove(path);
    std::ofstream(path) << text;

    const Snapshot renamed = snapshot(dir);
    UndoPlan plan = planUndo(sessionOf(dir), fs, store);
    EXPECT_EQ(plan.state, UndoPlan::State::OtherFolder);
    EXPECT_EQ(plan.passFolder, dir.path());
    EXPECT_EQ(snapshot(dir), renamed) << "nothing moved";
}

// A folder that was only moved is still the folder its journal names: its undo holds, and says where the
// folder was.
TEST_F(UndoHolds, AMovedFolderKeepsItsUndo)
{
    TempDir parent;
    const std::string was = parent.file("album");
    std::filesystem::create_directory(was);
    std::ofstream(was + "/01.mp3") << tagged("晴天");
    PosixFileSystem fs;
    Session session;
    session.workPath = was;
    scan(session, fs, 1);
    ASSERT_EQ(renameConfirmed(session, fs, &store).renamed, 1);
    const std::string now = parent.file("专辑");
    std::filesystem::rename(was, now);
    session.workPath = now;
    UndoPlan plan = planUndo(session, fs, store);
    ASSERT_EQ(plan.state, UndoPlan::State::Ready);
    EXPECT_EQ(plan.passFolder, was);
    EXPECT_EQ(runUndo(session, fs, plan, {}).restored, 1);
    EXPECT_TRUE(std::filesystem::exists(now + "/01.mp3"));
}

// A closed journal whose end is missing is offered only as what it holds, and said to be cut short.
TEST_F(UndoHolds, AClosedJournalCutShortIsSaidToBe)
{
    writeAlbum(2);
    PosixFileSystem fs;
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(rename(fs).renamed, 2);
    const std::string path = placeOf(dir) + "/" + journals(dir).back();
    std::string text = readFile(path);
    text.erase(text.find("end "));
    std::filesystem::remove(path);
    std::ofstream(path) << text;

    UndoPlan plan = planUndo(sessionOf(dir), fs, store);
    ASSERT_EQ(plan.state, UndoPlan::State::Ready);
    EXPECT_TRUE(plan.cutShort);
    EXPECT_EQ(runUndo(sessionOf(dir), fs, plan, {}).restored, 2);
    EXPECT_EQ(snapshot(dir), before);
}

// An undo whose journal cannot be marked undone says so, and the next undo does not take the same pass back
// again as if nothing had happened.
TEST_F(UndoHolds, AJournalThatCannotBeMarkedUndoneIsToldAndNotReplayed)
{
    writeAlbum(2);
    PosixFileSystem fs;
    const Snapshot before = snapshot(dir);
    ASSERT_EQ(rename(fs, Numbering::Sequence).renamed, 2);
    ASSERT_EQ(rename(fs).renamed, 2);
    PosixCalls failing = PosixCalls::system();
    auto renames = std::make_shared<int>(0);
    failing.renameat2 = [renames](int a, const char *b, int c, const char *d, unsigned e) {
        if (++*renames == 2) { // the first names the journal open; the second would name it undone
            errno = EIO;
            return -1;
        }
        return ::renameat2(a, b, c, d, e);
    };
    JournalStore unmarkable(state.path(), failing);
    UndoPlan plan = planUndo(sessionOf(dir), fs, unmarkable);
    ASSERT_EQ(plan.state, UndoPlan::State::Ready);
    const UndoOutcome told = runUndo(sessionOf(dir), fs, plan, {});
    plan = UndoPlan();
    EXPECT_EQ(told.restored, 2);
    EXPECT_EQ(told.journalError, EIO);
    EXPECT_FALSE(everyFileBack(told));

    UndoPlan next = planUndo(sessionOf(dir), fs, store);
    ASSERT_EQ(next.state, UndoPlan::State::Ready);
    EXPECT_EQ(next.moves.size(), 2u);
    EXPECT_NE(next.moves[0].to, "晴天.mp3") << "the pass before, not the same one again";
    EXPECT_EQ(runUndo(sessionOf(dir), fs, next, {}).restored, 2);
    EXPECT_EQ(snapshot(dir), before);
}

// Undo gives a file back only while it is the file that was renamed: one rewritten in place keeps its
// inode, yet its size or its modification time tells it changed.
TEST_F(UndoHolds, AFileChangedInPlaceIsLeftWhereItIs)
{
    struct Case
    {
        const char *what;
        std::function<void(const std::string &)> change;
    };
    const Case cases[] = {
        {.what = "its size", .change = [](const std::string &path) { std::ofstream(path, std::ios::app) << "x"; }},
        {.what = "its modification time",
         .change =
             [](const std::string &path) {
                 const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
                 ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        folder.write("01.mp3", tagged("晴天"));
        TempDir journalsHere;
        JournalStore here(journalsHere.path());
        PosixFileSystem fs;
        Session session = sessionOf(folder);
        scan(session, fs, 1);
        ASSERT_EQ(renameConfirmed(session, fs, &here).renamed, 1);
        struct stat before
        {
        };
        ASSERT_EQ(::stat(folder.file("晴天.mp3").c_str(), &before), 0);
        c.change(folder.file("晴天.mp3"));
        const std::string changed = readFile(folder.file("晴天.mp3"));
        struct stat after
        {
        };
        ASSERT_EQ(::stat(folder.file("晴天.mp3").c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino) << "the same inode, whichever the file system hands out";

        UndoPlan plan = planUndo(sessionOf(folder), fs, here);
        ASSERT_EQ(plan.state, UndoPlan::State::Ready);
        const UndoOutcome outcome = runUndo(sessionOf(folder), fs, plan, {});
        ASSERT_EQ(outcome.rows.size(), 1u);
        EXPECT_EQ(outcome.rows[0].status, UndoStatus::Changed);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"晴天.mp3"});
        EXPECT_EQ(readFile(folder.file("晴天.mp3")), changed);
    }
}

// A store that is not safe to write refuses the pass before its first move, and the undo before its first
// move back.
TEST_F(UndoHolds, AnUnsafeStoreMovesNothing)
{
    writeAlbum(2);
    PosixFileSystem fs;
    ASSERT_EQ(::chmod(state.path().c_str(), 0777), 0);
    const Snapshot before = snapshot(dir);
    Session session = sessionOf(dir);
    scan(session, fs, 1);
    RenamePlan plan = planRename(session, fs, &store);
    EXPECT_EQ(plan.state, RenamePlan::State::StoreRefused);
    EXPECT_EQ(plan.store.kind, StoreProblem::Kind::OpenToOthers);
    EXPECT_EQ(plan.store.path, state.path());
    EXPECT_EQ(runRename(session, fs, plan, {}).renamed, 0);
    undo(fs, UndoPlan::State::StoreRefused);
    EXPECT_EQ(snapshot(dir), before);
}

// What version 1 wrote is still taken up and undone: a closed journal, one left open by a pass killed after
// its link, and one undone already.
TEST_F(UndoHolds, JournalsOfTheFirstVersionAreStillUndone)
{
    dir.write("01.mp3", tagged("晴天"));
    dir.write("02.mp3", tagged("七里香"));
    dir.write("03.mp3", tagged("稻香"));
    const Snapshot before = snapshot(dir);
    PosixFileSystem fs;
    const SysResult<Folder> folder = fs.openFolder(dir.path());
    const FileState identity = *fs.folderState(*folder);
    const auto moveOf = [&](std::uint64_t index, const std::string &from, const std::string &to) {
        struct stat st
        {
        };
        EXPECT_EQ(::stat(dir.file(from).c_str(), &st), 0);
        return moveLine(
            index,
            RenamedFile::of({st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec}),
            from, to);
    };
    const auto header = [&](const std::string &passId) {
        return journalLine("kelvaro-journal 1") +
               journalLine("folder " + toHex(dir.path()) + " " + std::to_string(identity.device) + " " +
                           std::to_string(identity.inode)) +
               journalLine("pass " + passId);
    };
    std::filesystem::create_directories(placeOf(dir));
    ::chmod(placeOf(dir).c_str(), 0700);
    // Oldest: 03 was renamed and undone again.
    std::ofstream(placeOf(dir) + "/00000000000000001000-1.undone")
        << header("00000000000000001000-1") + moveOf(0, "03.mp3", "x.mp3") + markLine(0, MoveMark::Moved, {}) +
               endLine(1) + undoneLine(5);
    // Then 01 became 晴天.mp3, and the pass closed.
    const std::string closed = header("00000000000000002000-1") + moveOf(0, "01.mp3", "晴天.mp3");
    std::filesystem::rename(dir.file("01.mp3"), dir.file("晴天.mp3"));
    std::ofstream(placeOf(dir) + "/00000000000000002000-1.journal")
        << closed + markLine(0, MoveMark::Moved, {}) + endLine(1);
    // Newest: killed after linking 02 to 七里香.mp3.
    const std::string open = header("00000000000000003000-1") + moveOf(0, "02.mp3", "七里香.mp3");
    ASSERT_EQ(::link(dir.file("02.mp3").c_str(), dir.file("七里香.mp3").c_str()), 0);
    std::ofstream(placeOf(dir) + "/00000000000000003000-1.open") << open;

    UndoPlan plan = planUndo(sessionOf(dir), fs, store);
    ASSERT_EQ(plan.state, UndoPlan::State::Ready);
    ASSERT_EQ(plan.recovered.finished.size(), 1u) << "the killed pass finished first";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"03.mp3", "七里香.mp3", "晴天.mp3"})) << "one name each";
    EXPECT_EQ(runUndo(sessionOf(dir), fs, plan, {}).restored, 1);
    plan = UndoPlan();
    EXPECT_EQ(undo(fs).restored, 1);
    undo(fs, UndoPlan::State::Nothing);
    EXPECT_EQ(snapshot(dir), before);
}
