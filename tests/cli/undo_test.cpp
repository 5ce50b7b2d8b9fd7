// SPDX-License-Identifier: MIT
// kelvaro-cli --undo: the reverse table, the question, and what became of each file.
#include "engine/journalstore.h"
#include "tests/cli/clitesting.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro::testing;

namespace {

// Each test gets a fresh fixture, so `dir` (the music folder) and `state` (the journal root) start
// empty and are never shared between tests.
class CliUndo : public ::testing::Test
{
protected:
    // Runs kelvaro-cli with the journals of this test.
    Result cli(const std::vector<std::string> &args, const std::string &input = {}, bool terminal = false)
    {
        // The hook points `journalRoot` at this test's own `state` folder, so every pass and undo
        // in a test reads and writes one journal store, apart from any other test's. `terminal` is
        // passed through unchanged: with it true, the piped `input` answers the undo question.
        return runCli(args, input, terminal,
                      [this](kelvaro::cli::Environment &env) { env.journalRoot = state.path(); });
    }

    // Two tagged files and one untagged one. A rename pass moves 01.mp3 to 晴天.mp3 and 02.mp3 to
    // 七里香.mp3, leaves 03.mp3 where it is, and so exits 1.
    void writeAlbum()
    {
        dir.write("01.mp3", tagged("晴天"));
        dir.write("02.mp3", tagged("七里香"));
        dir.write("03.mp3", mp3WithoutTag(3000));
    }

    TempDir dir;
    TempDir state;
};

} // namespace

TEST_F(CliUndo, ShowsTheReverseTableAsksAndMovesEachFileBack)
{
    writeAlbum();
    const std::vector<std::string> before = dir.names();
    // Exit 1 comes from 03.mp3 alone; the two tagged files are still renamed, as the names checked
    // after the declined undo show.
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1) << "03.mp3 has no tag";

    // Answering "n" on a terminal still prints the table, then exits 1 with nothing moved.
    const Result declined = cli({"--undo", dir.path()}, "n\n", true);
    EXPECT_EQ(declined.status, 1);
    // 02.mp3 was moved after 01.mp3, so its line comes first. The arrows line up by display width:
    // 七里香.mp3 is 10 columns wide (three wide characters count two each) and takes two spaces,
    // while 晴天.mp3 is 8 columns and takes four.
    EXPECT_EQ(declined.out, "七里香.mp3  →  02.mp3\n晴天.mp3    →  01.mp3\n") << "newest move first";
    // The question and the refusal go to stderr, so stdout holds only the table.
    EXPECT_NE(declined.err.find("要把上次改名的2个文件改回原来的名字吗？ [y/N] "), std::string::npos) << declined.err;
    EXPECT_NE(declined.err.find("nothing undone"), std::string::npos);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"03.mp3", "七里香.mp3", "晴天.mp3"}));

    const Result undone = cli({"--undo", dir.path()}, "y\n", true);
    EXPECT_EQ(undone.status, 0) << undone.err;
    // The summary counts files processed (2) and files moved back (2).
    EXPECT_NE(undone.out.find("撤销完成，共2个文件，改回了2个文件\n"), std::string::npos) << undone.out;
    EXPECT_EQ(dir.names(), before);

    // The completed undo leaves nothing to undo, so a third call exits 0 and only says so on
    // stderr.
    const Result again = cli({"--undo", "--yes", dir.path()});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "kelvaro-cli: no rename to undo in '" + dir.path() + "'\n");
}

TEST_F(CliUndo, EachFileLeftAloneIsNamedWithItsReasonAndTheRunExitsOne)
{
    writeAlbum();
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1);
    // A new file now holds the name 01.mp3 that 晴天.mp3 would return to, so that one move must be
    // skipped.
    dir.write("01.mp3", "a new file under the old name");

    const Result r = cli({"--undo", "--yes", "--json", dir.path()});
    EXPECT_EQ(r.status, 1);
    // One JSON line per file in table order, newest first, with a reason only on the skipped file.
    // A last line holds the totals: 2 processed, 1 restored. A single skipped file is enough to
    // make the run exit 1.
    EXPECT_EQ(jsonLines(r.out), (std::vector<json>{
                                    {{"name", "七里香.mp3"}, {"new_name", "02.mp3"}, {"status", "restored"}},
                                    {{"name", "晴天.mp3"},
                                     {"new_name", "01.mp3"},
                                     {"status", "old_name_taken"},
                                     {"reason", "its old name '01.mp3' is taken"}},
                                    {{"processed", 2}, {"restored", 1}},
                                }));
    // Even with --json, each skipped file is also named on stderr with its reason.
    EXPECT_EQ(r.err, "kelvaro-cli: '晴天.mp3' not moved back: its old name '01.mp3' is taken\n");
}

TEST_F(CliUndo, ADamagedJournalIsRefusedAndNothingMoves)
{
    writeAlbum();
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1);
    // The store holds one subfolder per renamed folder with its journals inside, so two levels of
    // iteration reach every journal.
    for (const auto &folder : std::filesystem::directory_iterator(state.path()))
        for (const auto &journal : std::filesystem::directory_iterator(folder)) {
            std::string text = readFile(journal.path().string());
            text[text.find("move 1") + 9] ^= 1;
            std::ofstream(journal.path()) << text;
        }
    const Result r = cli({"--undo", "--yes", dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot be trusted: it is damaged at line 5; nothing undone"), std::string::npos) << r.err;
    // The damage is found before any move, so every file keeps its renamed name.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"03.mp3", "七里香.mp3", "晴天.mp3"}));
}

// No journal, no rename: a store that cannot be used stops the pass before its first move, and the run
// says what is wrong, where, and fails.
TEST_F(CliUndo, AStoreThatCannotBeUsedStopsThePassAndFailsTheRun)
{
    writeAlbum();
    // The journal root is a plain file, so no store folder can exist there. `runCli` is called
    // directly because this test needs a different root than the fixture's `cli`.
    const std::string notAFolder = state.write("store", "a file where the journals would go");
    const Result r = runCli({"--rename", "--yes", dir.path()}, {}, false,
                            [&](kelvaro::cli::Environment &env) { env.journalRoot = notAFolder; });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kelvaro-cli: the journal store '" + notAFolder +
                         "' is not a folder of its own (it is a link, or no folder); nothing renamed in '" +
                         dir.path() + "'\n");
    // The refusal comes before the first move, so the original names remain.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3"}));
    // The file standing where the store would be is neither replaced nor overwritten.
    EXPECT_EQ(readFile(notAFolder), "a file where the journals would go");
}

TEST_F(CliUndo, UndoTakesNoOptionThatWouldChangeWhatItTakesBack)
{
    // Each option that would change what gets taken back is refused as a usage error (exit 2).
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--undo", "--rename", "--yes", "d"},
                                                 {"--undo", "--number", "seq", "--yes", "d"},
                                                 {"--undo", "--select", "x.mp3", "--yes", "d"},
                                                 {"--undo", "--id3v2", "--yes", "d"}}) {
        // Names the failing argument list in the test output.
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--undo takes back the last pass as it was"), std::string::npos) << r.err;
    }
    // Without --yes and without a terminal there is no one to ask, so the undo exits 2 and names
    // --yes. This holds even though no rename has run here.
    const Result unasked = cli({"--undo", dir.path()});
    EXPECT_EQ(unasked.status, 2);
    EXPECT_NE(unasked.err.find("add --yes to undo"), std::string::npos) << unasked.err;
}

// --id3v2 reads titles from the ID3v2 tag first, in every kind of run.
TEST_F(CliUndo, Id3v2TitlesInPreviewTreeJsonAndRename)
{
    // A subfolder, so the recursive run over `dir` later reports it under "folder".
    const std::string album = makeFolder(dir, "album");
    // A 2.3 tag whose Latin-1 title holds GBK, before the audio; an ID3v1 tag after it.
    std::string v2 = "ID3";
    // Version bytes 3,0 then a zero flags byte: an ID3v2.3 header.
    v2 += std::string("\x03\x00\x00", 3);
    // Encoding byte 0 (Latin-1), followed by the title's GBK bytes. With --id3v2, the expected
    // names show those bytes read as GBK.
    const std::string title = std::string(1, '\0') + gbk("爱你一万年");
    std::string frame = "TIT2";
    // The frame size is 4 big-endian bytes with only the low one set, followed by two zero flag
    // bytes. The title is 1 + 10 = 11 bytes.
    frame += std::string({0, 0, 0, static_cast<char>(title.size()), 0, 0});
    frame += title;
    // The frame is 4 + 6 + 11 = 21 bytes. The tag size uses 7-bit bytes, but a value under 128
    // reads the same either way, so one low byte is enough.
    v2 += std::string({0, 0, 0, static_cast<char>(frame.size())});
    v2 += frame;
    writeIn(album, "01.mp3", v2 + tagged("V1"));

    // Without --id3v2 the ID3v1 title "V1" is used, even though a v2 tag is present.
    EXPECT_EQ(cli({album}).out, "01.mp3  →  V1.mp3\n");
    EXPECT_EQ(cli({"--id3v2", album}).out, "01.mp3  →  爱你一万年.mp3\n");
    EXPECT_EQ(jsonLines(cli({"--id3v2", "-r", "--json", dir.path()}).out),
              (std::vector<json>{{{"folder", album}, {"name", "01.mp3"}, {"preview", "爱你一万年.mp3"}}}));
    EXPECT_EQ(cli({"--id3v2", "--rename", "--yes", album}).status, 0);
    EXPECT_EQ(namesIn(album), std::vector<std::string>{"爱你一万年.mp3"});
}

// A folder another run is renaming or undoing: told whose run it is, nothing moved, exit 1.
TEST_F(CliUndo, ABusyFolderIsToldAndNothingMoves)
{
    writeAlbum();
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1) << "03.mp3 has no tag";
    const std::vector<std::string> renamed = dir.names();
    // The store locks a folder by its device and inode, so the test reads them from the folder
    // itself.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    kelvaro::engine::JournalStore store(state.path());
    kelvaro::engine::StoreProblem problem;
    // Takes the folder's lock as an "undo" run from inside this test process. `held` lives to the
    // end of the test, so both calls below find the folder busy.
    const auto held = store.open({.device = st.st_dev, .inode = st.st_ino}, "undo", problem);
    ASSERT_TRUE(held);
    // The lock was taken here, so the message names this test's own process id and the "undo"
    // kind.
    const std::string busy = "kelvaro-cli: '" + dir.path() + "' is busy: an undo (process " + std::to_string(getpid()) +
                             ") is running there; ";
    const Result rename = cli({"--rename", "--yes", dir.path()});
    EXPECT_EQ(rename.status, 1);
    EXPECT_EQ(rename.err, busy + "nothing renamed\n");
    const Result undo = cli({"--undo", "--yes", dir.path()});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err, busy + "nothing undone\n");
    EXPECT_EQ(dir.names(), renamed);
}

// What the user must know of an undo is said before it: a journal cut short (and the run exits 1), a journal
// damaged at its header.
TEST_F(CliUndo, WhatAJournalLacksIsSaidBeforeTheUndo)
{
    writeAlbum();
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1);
    std::string journal;
    // Finds the journal by its ".journal" extension; the last one iterated is kept.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(state.path()))
        if (entry.path().extension() == ".journal")
            journal = entry.path().string();
    ASSERT_FALSE(journal.empty());
    const std::string whole = readFile(journal);

    // Cuts the journal just before its "end " record, as a pass stopped partway would leave it.
    std::ofstream(journal, std::ios::trunc) << whole.substr(0, whole.find("end "));
    const Result cut = cli({"--undo", "--yes", dir.path()});
    EXPECT_EQ(cut.status, 1);
    // The cut is reported and the run exits 1, yet both moves it holds are still undone, as the
    // names below show.
    EXPECT_EQ(cut.err, "kelvaro-cli: the journal of the last rename in '" + dir.path() + "' ('" + journal +
                           "') was cut short: only the 2 moves it holds can be undone\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01.mp3", "02.mp3", "03.mp3"}));

    // A fresh rename writes a new journal to damage.
    ASSERT_EQ(cli({"--rename", "--yes", dir.path()}).status, 1);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(state.path()))
        if (entry.path().extension() == ".journal")
            journal = entry.path().string();
    std::string damaged = readFile(journal);
    // "folder " is 7 bytes, so +8 flips a bit in the second byte of that header value; the undo
    // must refuse at the header.
    damaged[damaged.find("folder ") + 8] ^= 1;
    std::ofstream(journal, std::ios::trunc) << damaged;
    const Result refused = cli({"--undo", "--yes", dir.path()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kelvaro-cli: the journal of the last rename in '" + dir.path() + "' ('" + journal +
                               "') cannot be trusted: it is damaged at its header; nothing undone\n");
}
