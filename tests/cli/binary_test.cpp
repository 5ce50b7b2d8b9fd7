// SPDX-License-Identifier: MIT
// Runs the built kelvaro-cli as a script would, with standard input that is not a terminal.
#include "tests/support/mp3file.h"
#include "tests/support/shell.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace kelvaro::testing;

namespace {

// Each test gets two fresh temporary folders: `album` holds the files the binary works on, and
// `scratch` takes its state folder and any standard error a test captures to a file.
class Binary : public ::testing::Test
{
protected:
    // Arguments are pasted into a shell command as they are, so every path a test passes must
    // already have gone through shellQuoted, as each test here does.
    Outcome cli(const std::string &args)
    {
        // The journals of its passes go to a folder of the test's own, never to the user's.
        return runCommand("XDG_STATE_HOME=" + shellQuoted(scratch.file("state")) + " " + shellQuoted(KELVARO_CLI_PATH) +
                              " " + args,
                          scratch);
    }

    TempDir album;
    TempDir scratch;
};

} // namespace

TEST_F(Binary, PreviewsRefusesUnconfirmedRenameThenRenamesWithYes)
{
    album.write("1.mp3", mp3WithTag(titleField(gbk("晴天"))));
    album.write("2.mp3", mp3WithTag(titleField(gbk("七里香"), ' ')));
    album.write("3.mp3", mp3WithoutTag(3000));

    // With --number seq every row uses up a number in turn, so the untagged 3.mp3 still previews
    // as 03.mp3: the number alone, with no title after it.
    const Outcome preview = cli("--json --number seq " + shellQuoted(album.path()));
    EXPECT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.out, "{\"name\":\"1.mp3\",\"preview\":\"01晴天.mp3\"}\n"
                           "{\"name\":\"2.mp3\",\"preview\":\"02七里香.mp3\"}\n"
                           "{\"name\":\"3.mp3\",\"preview\":\"03.mp3\"}\n");

    // Standard input is never a terminal here, so without --yes the rename is refused before
    // anything moves: exit 2, empty standard output, and a message pointing to --yes.
    const Outcome refused = cli("--rename " + shellQuoted(album.path()));
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
    EXPECT_EQ(album.names(), (std::vector<std::string>{"1.mp3", "2.mp3", "3.mp3"}));

    const Outcome renamed = cli("--rename --yes " + shellQuoted(album.path()));
    // Without --number the new names are the titles alone. The exit is 1 because one of the three
    // files kept its name, which the summary counts as 3 files, 2 converted.
    EXPECT_EQ(renamed.status, 1) << "the file without a tag keeps its name";
    EXPECT_NE(renamed.out.find("改名完成，共3个文件，成功转换了2文件\n"), std::string::npos) << renamed.out;
    EXPECT_EQ(album.names(), (std::vector<std::string>{"3.mp3", "七里香.mp3", "晴天.mp3"}));
}

TEST_F(Binary, MissingFolderAndBadUsageExitTwoHelpAndVersionZero)
{
    const Outcome missing = cli(shellQuoted(album.file("missing")));
    EXPECT_EQ(missing.status, 2);
    // strerror(ENOENT) makes the expected text follow whatever wording the C library uses.
    EXPECT_EQ(missing.err,
              "kelvaro-cli: cannot read the folder '" + album.file("missing") + "': " + std::strerror(ENOENT) + "\n");

    const Outcome usage = cli("--number three " + shellQuoted(album.path()));
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");

    const Outcome help = cli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: kelvaro-cli", 0), 0u);

    const Outcome version = cli("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvaro-cli " KELVARO_VERSION "\n") << "the version the project is built as";
}

TEST_F(Binary, OutputThatCannotBeWrittenExitsNonZeroWithAMessage)
{
    album.write("1.mp3", mp3WithTag(titleField(gbk("晴天"))));
    // Every one of these runs has something to write to standard output, --help included, so each
    // one meets the failing write.
    for (const std::string args : {"", "--json ", "--help ", "-r "}) {
        SCOPED_TRACE(args);
        // /dev/full makes every write to standard output fail, input from /dev/null is no
        // terminal, and standard error goes to a file so its exact text can be compared.
        const std::string command = shellQuoted(KELVARO_CLI_PATH) + " " + args + shellQuoted(album.path()) +
                                    " </dev/null >/dev/full 2>" + shellQuoted(scratch.file("err"));
        const int raw = std::system(command.c_str());
        // std::system gives a wait status; a run killed by a signal, SIGPIPE or a crash, fails
        // WIFEXITED instead of giving an exit code.
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 2);
        EXPECT_EQ(readFile(scratch.file("err")), "kelvaro-cli: cannot write to standard output\n");
    }
    // No run passes --rename, so the file keeps its name.
    EXPECT_EQ(album.names(), std::vector<std::string>{"1.mp3"});
}

// A reader that goes away early: the pass still finishes its files and its journal, and the run says it
// could not write instead of dying silently of SIGPIPE.
TEST_F(Binary, AClosedPipeEndsInAMessageAndExitTwoWithThePassFinished)
{
    // More output than a pipe holds, so that writing goes on after the reader has gone.
    for (int i = 1; i <= 1500; ++i)
        album.write(std::to_string(1000 + i) + ".mp3", mp3WithTag(titleField(gbk("歌" + std::to_string(i)))));
    // bash is needed for PIPESTATUS, which makes the status kelvaro-cli's own rather than head's;
    // head -c1 takes one byte and exits, closing the pipe while most of the 1500 JSON rows are
    // still to come.
    const std::string command =
        "bash -c " +
        shellQuoted("XDG_STATE_HOME=" + shellQuoted(scratch.file("state")) + " " + shellQuoted(KELVARO_CLI_PATH) +
                    " --rename --yes --json " + shellQuoted(album.path()) + " 2>" + shellQuoted(scratch.file("err")) +
                    " | head -c1 >/dev/null; exit ${PIPESTATUS[0]}");
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_EQ(readFile(scratch.file("err")), "kelvaro-cli: cannot write to standard output\n");
    // Every title starts with 歌, so a name without it is a file the pass never renamed.
    for (const std::string &name : album.names())
        EXPECT_EQ(name.rfind("歌", 0), 0u) << name << " was left out of the pass";
    // Counts the files ending in .journal in every folder under state/kelvaro; one is expected for
    // the run's single pass.
    std::size_t closed = 0;
    for (const auto &folder : std::filesystem::directory_iterator(scratch.file("state") + "/kelvaro"))
        for (const auto &journal : std::filesystem::directory_iterator(folder))
            closed += journal.path().extension() == ".journal";
    EXPECT_EQ(closed, 1u);
}
