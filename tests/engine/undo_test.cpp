// SPDX-License-Identifier: MIT
// Every rename pass can be taken back, also one killed part-way, and no moment of a move can lose a file.
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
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

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

class Undo : public ::testing::Test
{
protected:
    // Scans the folder, shows the preview with the given modes, and renames what it shows.
    RenameOutcome rename(FileSystem &fs, Numbering numbering = Numbering::None, const std::vector<int> &selected = {})
    {
        Session session;
        session.workPath = dir.path();
        scan(session, fs, 1);
        session.numbering = numbering;
        if (!selected.empty()) {
            session.scope = Scope::Selected;
            for (const int row : selected)
                if (std::size_t(row) < session.table.selected.size())
                    session.table.selected[std::size_t(row)] = 1;
        }
        preview(session, fs, 1);
        return renameConfirmed(session, fs, &store, {.pid = 42});
    }

    UndoOutcome undo(FileSystem &fs, UndoPlan::State expected = UndoPlan::State::Ready)
    {
        UndoPlan plan = planUndo(workFolder(), fs, store);
        EXPECT_EQ(plan.state, expected);
        if (plan.state != UndoPlan::State::Ready)
            return {};
        return runUndo(workFolder(), fs, plan, {});
    }
    Session workFolder() const
    {
        Session session;
        session.workPath = dir.path();
        return session;
    }
    // The folder's place in the store.
    std::string placeOf(FileSystem &fs) const
    {
        const SysResult<Folder> folder = fs.openFolder(dir.path());
        const FileState identity = *fs.folderState(*folder);
        return state.path() + "/" + std::to_string(identity.device) + "-" + std::to_string(identity.inode);
    }
    // The path of the folder's newest journal.
    std::string newestJournal(FileSystem &fs) const
    {
        std::string newest;
        for (const auto &entry : std::filesystem::directory_iterator(placeOf(fs)))
            newest = std::max(newest, entry.path().string());
        return newest;
    }

    TempDir dir;
    TempDir state;
    JournalStore store{state.path()};
};

} // namespace

// Over many generated folders: duplicate titles, untitled and refused rows, selections and every numbering
// mode, a pass followed by an undo gives back exactly the names and contents the folder had.
TEST_F(Undo, APassAndItsUndoGiveBackTheFolderAsItWas)
{
    std::mt19937 random(2024);
    const std::vector<std::string> titles = {"晴天", "晴天", "七里香", "", "a/b", "稻香", "夜曲", "01", "Song"};
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        TempDir folder;
        std::map<std::string, std::string> files;
        const int count = 3 + int(random() % 12);
        for (int i = 1; i <= count; ++i) {
            const std::string name = (i < 10 ? "0" : "") + std::to_string(i) + ".mp3";
            const std::string &title = titles[random() % titles.size()];
            folder.write(name, random() % 7 == 0 ? mp3WithoutTag(300 + i) : tagged(title) + std::to_string(i));
        }
        folder.write("Song.mp3", "a file in the way");
        const Snapshot before = snapshot(folder);
        std::vector<int> selected;
        if (random() % 3 == 0)
            for (int i = 0; i < count; ++i)
                if (random() % 2 == 0)
                    selected.push_back(i);
        const auto numbering = static_cast<Numbering>(random() % 3);

        TempDir journals;
        JournalStore roundStore(journals.path());
        PosixFileSystem fs(random() % 2 == 0 ? PosixCalls::system() : withoutNoReplace());
        Session session;
        session.workPath = folder.path();
        scan(session, fs, 1);
        session.numbering = numbering;
        session.scope = selected.empty() ? Scope::All : Scope::Selected;
        for (const int row : selected)
            session.table.selected[std::size_t(row)] = 1;
        preview(session, fs, 1);
        const RenameOutcome outcome = renameConfirmed(session, fs, &roundStore, {.pid = 42});
        ASSERT_EQ(outcome.journalError, 0);

        UndoPlan plan = planUndo(sessionOf(folder), fs, roundStore);
        if (outcome.renamed == 0) {
            EXPECT_EQ(plan.state, UndoPlan::State::Nothing);
            continue;
        }
        ASSERT_EQ(plan.state, UndoPlan::State::Ready);
        EXPECT_EQ(plan.moves.size(), std::size_t(outcome.renamed));
        const UndoOutcome undone = runUndo(sessionOf(folder), fs, plan, {});
        plan = UndoPlan(); // lets go of the folder
        EXPECT_EQ(undone.restored, outcome.renamed);
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_EQ(planUndo(sessionOf(folder), fs, roundStore).state, UndoPlan::State::Nothing)
            << "an undone pass is not undone twice";
    }
}

// A pass killed after k moves, or at any system call of the fallback move, leaves a journal from which
// the undo gives back exactly the folder it started from, each file under one name.
TEST_F(Undo, APassKilledAnywhereIsUndoneToTheFolderItStartedFrom)
{
    const KillPoint cases[] = {
        {.what = "after its journal's header", .noReplace = false, .call = "write", .k = 1},
        {.what = "after the first batch was journalled", .noReplace = false, .call = "write", .k = 2},
        {.what = "after one move", .noReplace = false, .call = "rename", .k = 1},
        {.what = "after three moves", .noReplace = false, .call = "rename", .k = 3},
        {.what = "in the fallback, after the link", .noReplace = true, .call = "link", .k = 2},
        {.what = "in the fallback, after parking the source", .noReplace = true, .call = "rename", .k = 2},
        {.what = "in the fallback, after the second move", .noReplace = true, .call = "rename", .k = 4},
    };
    for (const KillPoint &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        for (int i = 1; i <= 6; ++i)
            folder.write("0" + std::to_string(i) + ".mp3", tagged("歌" + std::to_string(i)));
        const Snapshot before = snapshot(folder);
        TempDir journals;
        const std::string root = journals.path();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const PosixCalls calls = dyingAfter(c.noReplace ? withoutNoReplace() : PosixCalls::system(), c.call, c.k);
            JournalStore childStore(root, calls);
            PosixFileSystem fs(calls);
            Session session;
            session.workPath = folder.path();
            scan(session, fs, 1);
            renameConfirmed(session, fs, &childStore, {.pid = 7});
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child died where it was told to";

        JournalStore parentStore(root);
        PosixFileSystem fs;
        UndoPlan plan = planUndo(sessionOf(folder), fs, parentStore);
        if (plan.state == UndoPlan::State::Ready)
            runUndo(sessionOf(folder), fs, plan, {});
        else
            EXPECT_EQ(plan.state, UndoPlan::State::Nothing);
        EXPECT_EQ(snapshot(folder), before);
    }
}

// The next run finds a move that a kill cut short in the fallback and finishes it, so the file has one
// name and no taken name is reported; undo then goes back through both passes.
TEST_F(Undo, TheNextPassFinishesAMoveCutShortAndUndoGoesBackThroughBoth)
{
    for (const char *call : {"link", "rename"}) {
        SCOPED_TRACE(call);
        TempDir folder;
        folder.write("01.mp3", tagged("晴天"));
        folder.write("02.mp3", tagged("七里香"));
        const Snapshot before = snapshot(folder);
        TempDir journals;
        const std::string root = journals.path();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            JournalStore childStore(root);
            PosixFileSystem fs(dyingAfter(withoutNoReplace(), call, 1));
            Session session;
            session.workPath = folder.path();
            scan(session, fs, 1);
            renameConfirmed(session, fs, &childStore, {.pid = 7});
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        JournalStore store2(root);
        PosixFileSystem fs(withoutNoReplace());
        Session session;
        session.workPath = folder.path();
        scan(session, fs, 1);
        const RenameOutcome outcome = renameConfirmed(session, fs, &store2, {.pid = 8});
        ASSERT_EQ(outcome.recovered.finished.size(), 1u);
        EXPECT_EQ(outcome.recovered.finished[0].mark, MoveMark::Moved);
        for (const RowOutcome &row : outcome.rows)
            EXPECT_NE(row.status, RowStatus::NameTaken) << row.oldName;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"七里香.mp3", "晴天.mp3"})) << "one name each";

        for (int pass = 0; pass < 2; ++pass) {
            UndoPlan plan = planUndo(sessionOf(folder), fs, store2);
            ASSERT_EQ(plan.state, UndoPlan::State::Ready) << pass;
            runUndo(sessionOf(folder), fs, plan, {});
        }
        EXPECT_EQ(snapshot(folder), before);
    }
}

TEST_F(Undo, EachFileGoesBackOnlyWhileItIsTheOneMovedAndItsOldNameIsFree)
{
    dir.write("01.mp3", tagged("晴天"));
    dir.write("02.mp3", tagged("七里香"));
    dir.write("03.mp3", tagged("稻香"));
    dir.write("04.mp3", tagged("夜曲"));
    PosixFileSystem fs;
    ASSERT_EQ(rename(fs).renamed, 4);
    dir.write("01.mp3", "a new file under the old name");
    std::filesystem::remove(dir.file("七里香.mp3"));
    dir.write("七里香.mp3", "another file under the new name");
    std::filesystem::remove(dir.file("稻香.mp3"));

    const UndoOutcome outcome = undo(fs);
    ASSERT_EQ(outcome.rows.size(), 4u);
    struct Want
    {
        const char *newName;
        UndoStatus status;
    };
    const Want want[] = {{"夜曲.mp3", UndoStatus::Restored},
                         {"稻香.mp3", UndoStatus::Changed},
                         {"七里香.mp3", UndoStatus::Changed},
                         {"晴天.mp3", UndoStatus::OldNameTaken}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(want[i].newName);
        EXPECT_EQ(outcome.rows[i].newName, want[i].newName) << "the newest move first";
        EXPECT_EQ(outcome.rows[i].status, want[i].status);
    }
    EXPECT_EQ(outcome.restored, 1);
    EXPECT_EQ(readFile(dir.file("01.mp3")), "a new file under the old name");
    EXPECT_EQ(readFile(dir.file("晴天.mp3")), tagged("晴天"));
    EXPECT_EQ(readFile(dir.file("七里香.mp3")), "another file under the new name");

    // The file whose old name was taken is offered once more; those changed or gone never can go back.
    UndoPlan again = planUndo(workFolder(), fs, store);
    ASSERT_EQ(again.state, UndoPlan::State::Ready);
    EXPECT_TRUE(again.again);
    ASSERT_EQ(again.moves.size(), 1u);
    EXPECT_EQ(again.moves[0].to, "晴天.mp3");
    EXPECT_EQ(runUndo(workFolder(), fs, again, {}).rows[0].status, UndoStatus::OldNameTaken);
    again = UndoPlan();
    undo(fs, UndoPlan::State::Nothing); // left twice: it no longer holds the passes before it back
}

TEST_F(Undo, UndoingAgainGoesOnePassFurtherBack)
{
    dir.write("01.mp3", tagged("晴天"));
    PosixFileSystem fs;
    const Snapshot first = snapshot(dir);
    ASSERT_EQ(rename(fs, Numbering::Sequence).renamed, 1); // 01晴天.mp3
    const Snapshot second = snapshot(dir);
    ASSERT_EQ(rename(fs).renamed, 1); // 晴天.mp3
    EXPECT_EQ(undo(fs).restored, 1);
    EXPECT_EQ(snapshot(dir), second);
    EXPECT_EQ(undo(fs).restored, 1);
    EXPECT_EQ(snapshot(dir), first);
    undo(fs, UndoPlan::State::Nothing);
}

// A pass stopped before its journal's header was out leaves an empty journal, or one cut inside its header:
// it moved nothing, so the next run removes it, and undo still reaches the passes before it.
TEST_F(Undo, AJournalWithoutItsHeaderNeverHidesThePassesBeforeIt)
{
    for (const std::string &left : {std::string(), std::string("kelvaro-journal 2 ba5ff4a5\nfold")}) {
        SCOPED_TRACE(left.size());
        dir.write("01.mp3", tagged("晴天"));
        PosixFileSystem fs;
        const Snapshot before = snapshot(dir);
        ASSERT_EQ(rename(fs).renamed, 1);
        const std::string cut = placeOf(fs) + "/" + JournalEntry{"9999999999-x-7", JournalState::Open}.fileName();
        std::ofstream(cut) << left;
        EXPECT_EQ(undo(fs).restored, 1);
        EXPECT_FALSE(std::filesystem::exists(cut)) << "nothing in it to keep";
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST_F(Undo, ADamagedJournalIsRefusedAndMovesNothing)
{
    dir.write("01.mp3", tagged("晴天"));
    PosixFileSystem fs;
    ASSERT_EQ(rename(fs).renamed, 1);
    const std::string path = newestJournal(fs);
    std::string text = readFile(path);
    text[text.find("move 0") + 8] ^= 1;
    std::filesystem::remove(path);
    std::ofstream(path) << text;

    UndoPlan plan = planUndo(workFolder(), fs, store);
    EXPECT_EQ(plan.state, UndoPlan::State::Damaged);
    EXPECT_EQ(plan.fault, JournalFault::Corrupt);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"晴天.mp3"});
}

// No file is moved without its move in the journal: a store that cannot be written stops the pass before
// its first move, and one that fails later stops it there.
TEST_F(Undo, APassNeverMovesAFileItCouldNotJournal)
{
    for (int i = 1; i <= 130; ++i)
        dir.write(std::to_string(1000 + i) + ".mp3", tagged("歌" + std::to_string(i)));
    const Snapshot before = snapshot(dir);
    state.write("blocked", "a file where the store's folder should be");
    JournalStore blocked(state.file("blocked") + "/kelvaro");
    PosixFileSystem fs;
    Session session;
    session.workPath = dir.path();
    scan(session, fs, 1);
    RenamePlan refused = planRename(session, fs, &blocked);
    EXPECT_EQ(refused.state, RenamePlan::State::StoreRefused);
    EXPECT_EQ(refused.store.error, ENOTDIR);
    const RenameOutcome none = runRename(session, fs, refused, {.pid = 42});
    EXPECT_EQ(none.processed, 0);
    EXPECT_EQ(snapshot(dir), before);

    // Full after the lock's note and the first batch: the first 64 files are renamed, the rest are not.
    PosixCalls calls = PosixCalls::system();
    auto writes = std::make_shared<int>(0);
    calls.write = [writes](int fd, const void *buffer, std::size_t n) -> ssize_t {
        if (++*writes > 2) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, buffer, n);
    };
    JournalStore filling(state.file("filling"), calls);
    scan(session, fs, 1);
    const RenameOutcome some = renameConfirmed(session, fs, &filling, {.pid = 42});
    EXPECT_EQ(some.journalError, ENOSPC);
    EXPECT_EQ(some.renamed, 64);
    EXPECT_EQ(some.processed, 64);
}

// A journal that takes every move but cannot be closed: the renames stand and are reported as done, the
// failure is told apart, and undo still takes the pass back.
TEST_F(Undo, AJournalThatCannotBeClosedLeavesThePassDoneAndUndoable)
{
    dir.write("01.mp3", tagged("晴天"));
    dir.write("02.mp3", tagged("七里香"));
    const Snapshot before = snapshot(dir);
    PosixCalls calls = PosixCalls::system();
    calls.renameat2 = [](int, const char *, int, const char *, unsigned) {
        errno = EIO;
        return -1;
    };
    JournalStore failing(state.path(), calls);
    PosixFileSystem fs;
    Session session;
    session.workPath = dir.path();
    scan(session, fs, 1);
    const RenameOutcome outcome = renameConfirmed(session, fs, &failing, {.pid = 42});
    EXPECT_EQ(outcome.renamed, 2);
    EXPECT_EQ(outcome.journalError, 0) << "no file was kept from its move";
    EXPECT_EQ(outcome.journalCloseError, EIO);
    EXPECT_EQ(undo(fs).restored, 2);
    EXPECT_EQ(snapshot(dir), before);
}

TEST_F(Undo, AStoppedPassEndsAfterTheFileInHandAndClosesItsJournal)
{
    for (int i = 1; i <= 5; ++i)
        dir.write("0" + std::to_string(i) + ".mp3", tagged("歌" + std::to_string(i)));
    std::atomic<bool> stop{false};
    FaultyFileSystem fs;
    int moves = 0;
    fs.afterMove = [&](const std::string &, const std::string &) {
        if (++moves == 2)
            stop = true;
    };
    Session session;
    session.workPath = dir.path();
    scan(session, fs, 1);
    const RenameOutcome outcome = renameConfirmed(session, fs, &store, {.stop = &stop, .pid = 42});
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.renamed, 2);
    EXPECT_EQ(outcome.rows.size(), 2u);
    const std::string newest = newestJournal(fs);
    EXPECT_TRUE(newest.ends_with(".journal")) << "closed, not cut: " << newest;
    EXPECT_TRUE(readJournal(readFile(newest)).pass.ended);
    EXPECT_EQ(undo(fs).restored, 2);
}
