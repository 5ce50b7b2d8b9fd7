// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "cli/messages.h"
#include "cli/usage.h"
#include "engine/gbk.h"
#include "engine/posixfs.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "tests/cli/clitesting.h"
#include "tests/support/big5album.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kelvaro::testing;
using nlohmann::json;

namespace {

// Each test gets its own temporary folder `dir`; writeAlbum fills it only for the tests that call
// it.
class Cli : public ::testing::Test
{
protected:
    // A small album: GBK titles, a space-padded title, a file without a tag, a file that is no MP3.
    void writeAlbum()
    {
        // The upper-case extension still counts as MP3: every preview below has a row for 1.MP3.
        dir.write("1.MP3", tagged("Song A", ' '));
        dir.write("2.mp3", tagged("晴天"));
        dir.write("10.mp3", mp3WithoutTag(3000));
        dir.write("第三首.mp3", tagged("稻香"));
        // The text file never gets a row: every preview of this album lists four files.
        dir.write("notes.txt", "not music");
    }

    TempDir dir;
};

} // namespace

TEST_F(Cli, PreviewPrintsOldBesideNewInNaturalOrderAlignedForWideCharacters)
{
    writeAlbum();
    // With no option the run only previews.
    const Result r = runCli({dir.path()});
    EXPECT_EQ(r.status, 0);
    // Only the untagged file has a reason, and its row shows 转换失败. Rows are padded to the widest
    // name: 第三首.mp3 is 3×2+4 = 10 columns, so 1.MP3 at 5 columns gets 5 spaces, then the two
    // before the arrow. Natural order puts 10.mp3 after 2.mp3.
    EXPECT_EQ(r.err, "kelvaro-cli: '10.mp3' would not be renamed: the file has no tag\n");
    // "第三首.mp3" takes ten terminal columns, like the padded ASCII names above it.
    EXPECT_EQ(r.out, "1.MP3       →  Song A.mp3\n"
                     "2.mp3       →  晴天.mp3\n"
                     "10.mp3      →  转换失败\n"
                     "第三首.mp3  →  稻香.mp3\n");
    EXPECT_EQ(dir.names().size(), 5u) << "a preview renames nothing";
}

TEST_F(Cli, JsonRowsFollowTheNumberingMode)
{
    writeAlbum();
    // One numbering mode per case, with what the four files should preview as and the reason
    // 10.mp3 gets.
    struct Case
    {
        std::vector<std::string> options;
        std::vector<std::string> previews;
        std::string reason; // of 10.mp3, the file without a tag
    };
    // Under "old" the number comes from the old name: 1.MP3 gives 1, 2.mp3 gives 2 and 第三首.mp3
    // gives 三首, while the untagged 10.mp3 previews as its own name, hence its reason. Under seq
    // the untagged file uses up 03 and previews as 03.mp3 with no reason.
    const Case cases[] = {
        {{}, {"Song A.mp3", "晴天.mp3", "转换失败", "稻香.mp3"}, "the file has no tag"},
        {{"--number", "none"}, {"Song A.mp3", "晴天.mp3", "转换失败", "稻香.mp3"}, "the file has no tag"},
        {{"--number", "old"}, {"1Song A.mp3", "2晴天.mp3", "10.mp3", "三首稻香.mp3"}, "it is named so already"},
        {{"--number=seq"}, {"01Song A.mp3", "02晴天.mp3", "03.mp3", "04稻香.mp3"}, ""},
    };
    // The rows come in natural order, the order of each case's previews.
    const std::string names[] = {"1.MP3", "2.mp3", "10.mp3", "第三首.mp3"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
        std::vector<std::string> args = c.options;
        args.push_back("--json");
        args.push_back(dir.path());
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 0);
        std::vector<json> expected;
        for (std::size_t i = 0; i < c.previews.size(); ++i)
            expected.push_back(row(names[i], c.previews[i]));
        // Index 2 is 10.mp3; the seq case leaves its reason empty, so that row carries no reason
        // key.
        if (!c.reason.empty())
            expected[2]["reason"] = c.reason;
        EXPECT_EQ(jsonLines(r.out), expected);
        EXPECT_EQ(r.err, "") << "the reasons stand in the rows";
    }
}

TEST_F(Cli, SelectTakesOnlyTheNamedRowsAndNumbersThemInOrder)
{
    writeAlbum();
    // --select takes both "--select NAME" and "--select=NAME" and may be repeated. Rows outside it
    // preview as a single space, and seq numbers only the selected files in row order: 1.MP3 gets
    // 01 and 第三首.mp3 gets 02, though two rows stand between them.
    const Result r = runCli({"--json", "--number", "seq", "--select", "第三首.mp3", "--select=1.MP3", dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(jsonLines(r.out), (std::vector<json>{row("1.MP3", "01Song A.mp3"), row("2.mp3", " "), row("10.mp3", " "),
                                                   row("第三首.mp3", "02稻香.mp3")}));

    // A selection that names no file stops the run before any move, even with --rename --yes: exit
    // 2, empty output and one line quoting the name.
    const Result missing = runCli({"--rename", "--yes", "--select", "1.mp3", dir.path()});
    EXPECT_EQ(missing.status, 2) << "names are matched exactly, letter case included";
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(isOneLine(missing.err)) << missing.err;
    EXPECT_NE(missing.err.find("'1.mp3'"), std::string::npos) << missing.err;
    EXPECT_EQ(dir.names().size(), 5u) << "nothing renamed";
}

TEST_F(Cli, RenameWithYesMovesTheFilesAndSaysWhichItMoved)
{
    // The bytes are kept to show that the move changes the name and not the content.
    const std::string first = dir.write("01.mp3", tagged("七里香"));
    dir.write("02.mp3", tagged("晴天", ' '));
    const std::string firstBytes = readFile(first);

    // Under "old" each file keeps the number of its old name, and the space-padded title of 02.mp3
    // ends up as 02晴天.mp3 with no blanks.
    const Result r = runCli({"--rename", "--yes", "--number", "old", dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "--yes asks nothing";
    EXPECT_EQ(r.out, "01.mp3  →  01七里香.mp3\n"
                     "02.mp3  →  02晴天.mp3\n"
                     "改名完成，共2个文件，成功转换了2文件\n")
        << "once it ends, the run still tells which file got which name";
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01七里香.mp3", "02晴天.mp3"}));
    EXPECT_EQ(readFile(dir.file("01七里香.mp3")), firstBytes);
}

// A pass that works out the names itself numbers as the preview does: a file that keeps its name still uses
// up its number, so the files after it get the numbers the preview showed.
TEST_F(Cli, ARunningNumberIsUsedUpByAFileThatKeepsItsName)
{
    dir.write("a.mp3", tagged("晴天"));
    dir.write("b.mp3", tagged("夜曲"));
    dir.write("c.mp3", tagged("稻香"));
    dir.write("d.mp3", tagged("告白气球"));
    // A folder holding c's seq name makes c keep its name in the pass.
    std::filesystem::create_directory(dir.file("03稻香.mp3")); // takes c's name
    // Every file system the run asks for is a fresh TestFileSystem on which b.mp3 cannot be read;
    // the folder passed in is ignored.
    const auto bUnreadable = [&](kelvaro::cli::Environment &env) {
        env.fileSystem = [](const std::string &) {
            auto fs = std::make_unique<TestFileSystem>();
            fs->unreadableFile = "b.mp3";
            return fs;
        };
    };
    // The preview fails b but still counts it: c and d show 03 and 04, not 02 and 03.
    const Result preview = runCli({"--number", "seq", dir.path()}, {}, false, bUnreadable);
    EXPECT_EQ(preview.out, "a.mp3  →  01晴天.mp3\n"
                           "b.mp3  →  转换失败\n"
                           "c.mp3  →  03稻香.mp3\n"
                           "d.mp3  →  04告白气球.mp3\n");
    // Exit 1 because b and c keep their names; d still gets 04, the number its preview showed.
    const Result r = runCli({"--rename", "--yes", "--number", "seq", dir.path()}, {}, false, bUnreadable);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01晴天.mp3", "03稻香.mp3", "04告白气球.mp3", "b.mp3", "c.mp3"}));
}

TEST_F(Cli, RenameInJsonReportsEachFileThenTheCountsThenTheClosingScan)
{
    dir.write("a.mp3", tagged("晴天"));
    dir.write("b.mp3", tagged("夜曲"));
    // Only b.mp3 is in scope, so it is numbered 01 although a.mp3 comes first.
    const Result r = runCli({"--rename", "--yes", "--json", "--number", "seq", "--select", "b.mp3", dir.path()});
    EXPECT_EQ(r.status, 0);
    // The closing scan leaves nothing selected, so no row is in scope any more.
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<json>{json{{"name", "b.mp3"}, {"new_name", "01夜曲.mp3"}, {"status", "renamed"}},
                                 json{{"processed", 1}, {"renamed", 1}}, row("01夜曲.mp3", " "), row("a.mp3", " ")}));
    // a.mp3 was never selected and keeps its name.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01夜曲.mp3", "a.mp3"}));
}

TEST_F(Cli, RenameRefusesWithoutTerminalOrYes)
{
    writeAlbum();
    const std::vector<std::string> before = dir.names();
    // The "y" on standard input is never read: input that is not a terminal refuses a rename
    // without --yes.
    const Result r = runCli({"--rename", dir.path()}, "y\n", false);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(isOneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), before);
}

TEST_F(Cli, PromptOnTerminalRenamesOnlyOnYes)
{
    struct Case
    {
        const char *answer;
        bool renamed;
    };
    // An answer counts as yes when, ignoring letter case and surrounding blanks, the carriage
    // return included, it is y or yes; an empty line, end of input, n and yess all refuse.
    const Case cases[] = {{"y\n", true}, {"YES\n", true}, {" yes \r\n", true}, {"\n", false},
                          {"", false},   {"n\n", false},  {"yess\n", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
        TempDir album;
        album.write("01.mp3", tagged("晴天"));
        // A plain preview of the same album gives the text that the renaming run's output must
        // begin with.
        const Result r = runCli({"--number", "old", album.path()}, "", true);
        const Result renamed = runCli({"--rename", "--number", "old", album.path()}, c.answer, true);
        // The question is the first thing on standard error, since the one file has a title and no
        // reason goes before it.
        EXPECT_EQ(renamed.err.find(std::string(kelvaro::cli::kRenameQuestion)), 0u) << renamed.err;
        EXPECT_EQ(renamed.out.substr(0, r.out.size()), r.out) << "the preview comes before the question";
        EXPECT_EQ(album.names(), std::vector<std::string>{c.renamed ? "01晴天.mp3" : "01.mp3"});
        // A refusal leaves the file under its old name and exits 1.
        EXPECT_EQ(renamed.status, c.renamed ? 0 : 1);
        if (!c.renamed) {
            EXPECT_EQ(renamed.out, r.out) << "no summary after a refusal";
        }
    }
}

TEST_F(Cli, YesOnTerminalAsksNothing)
{
    dir.write("01.mp3", tagged("晴天"));
    // An answer of n would refuse, so the rename shows the question was never asked.
    const Result r = runCli({"--rename", "--yes", dir.path()}, "n\n", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"晴天.mp3"});
}

TEST_F(Cli, ExitsOneWhenARowInScopeKeepsItsName)
{
    // Both files read 同名: the first in list order takes 同名.mp3 and the second keeps its name; with
    // the untagged file the pass counts 3 files, 1 converted, and exits 1.
    dir.write("1.mp3", tagged("同名"));
    dir.write("2.mp3", tagged("同名"));
    dir.write("3.mp3", mp3WithoutTag(3000));
    const Result r = runCli({"--rename", "--yes", dir.path()});
    EXPECT_EQ(r.status, 1);
    // Only the file that moved gets a row before the summary.
    EXPECT_EQ(r.out, "1.mp3  →  同名.mp3\n改名完成，共3个文件，成功转换了1文件\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"2.mp3", "3.mp3", "同名.mp3"}));
}

TEST_F(Cli, UsageErrorsAndUnreadableFoldersExitTwoWithOneLine)
{
    dir.write("01.mp3", tagged("晴天"));
    const std::string notAFolder = dir.file("01.mp3");
    // Usage errors and folders that cannot be read end alike: exit 2, nothing on standard output,
    // one line of standard error. The table holds no arguments, unknown options long and short,
    // options missing their values or given bad ones, --select with two folders or with -r, an
    // unknown letter bundled after -r, a value given to a plain flag, --yes without --rename, a
    // missing folder, a file given as the folder and the empty name.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frobnicate", dir.path()},
        {"-x", dir.path()},
        {"--number"},
        {"--number", "2", dir.path()},
        {"--select"},
        {"--select", "01.mp3", dir.path(), dir.path()},
        {"-r", "--select", "01.mp3", dir.path()},
        {"--jobs", "0", dir.path()},
        {"-j", "x", dir.path()},
        {"--jobs=-1", dir.path()},
        {"-j"},
        {"-rx", dir.path()},
        {"--recursive=yes", dir.path()},
        {"--yes", dir.path()},
        {"--json=1", dir.path()},
        {dir.file("missing")},
        {"--rename", "--yes", notAFolder},
        {""},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(isOneLine(r.err)) << r.err;
        EXPECT_EQ(r.err.rfind("kelvaro-cli: ", 0), 0u) << r.err;
    }
    // Not even the run with --rename --yes over a file moves anything.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"01.mp3"});
}

TEST_F(Cli, HelpVersionAndOptionEnd)
{
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    // --help prints usage() exactly, with nothing on standard error.
    EXPECT_EQ(help.out, kelvaro::cli::usage());
    EXPECT_EQ(help.out.rfind("Usage: kelvaro-cli", 0), 0u);
    EXPECT_EQ(help.err, "");

    // --version wins over the rest of the line too: given with --rename and a folder it only
    // prints the version.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "--rename", dir.path()}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result version = runCli(args);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "kelvaro-cli " KELVARO_VERSION "\n");
        EXPECT_EQ(version.err, "");
    }
    EXPECT_EQ(runCli({"--help", "--version"}).out, kelvaro::cli::usage()) << "--help wins over --version";

    // After -- an argument starting with a dash is a folder; this one does not exist, so the exit
    // is 2 with the ENOENT message.
    const Result r = runCli({"--json", "--", "-album"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelvaro-cli: cannot read the folder '-album': " + std::string(std::strerror(ENOENT)) + "\n")
        << "after --, -album is a folder";
}

TEST_F(Cli, ListingThatFailsPartWayShowsWhatItListedWarnsAndExitsOne)
{
    for (int i = 1; i <= 5; ++i)
        dir.write(std::to_string(i) + ".mp3", tagged("歌" + std::to_string(i)));
    // The listing yields two entries and then fails with EIO, as the expected row count and
    // message show.
    const auto failing = [](kelvaro::cli::Environment &env) {
        env.fileSystem = [](const std::string &) { return std::make_unique<PosixFileSystem>(listingFailingAfter(2)); };
    };
    for (const bool asJson : {false, true}) {
        SCOPED_TRACE(asJson ? "json" : "text");
        std::vector<std::string> args = {dir.path()};
        if (asJson)
            args.insert(args.begin(), "--json");
        const Result r = runCli(args, {}, false, failing);
        EXPECT_EQ(r.status, 1);
        // Both formats show the two listed files and warn once, and the exit is 1 although a
        // preview moves nothing.
        EXPECT_EQ(lines(r.out).size(), 2u) << r.out;
        EXPECT_EQ(r.err, "kelvaro-cli: the listing of '" + dir.path() + "' failed part-way (" + std::strerror(EIO) +
                             "); only the files listed before are shown\n");
    }

    // The pass renames just the two listed files, says so in its summary and warns of the cut
    // listing, without the cannot-read message a folder that fails to open gets.
    const Result renamed = runCli({"--rename", "--yes", dir.path()}, {}, false, failing);
    EXPECT_EQ(renamed.status, 1);
    EXPECT_NE(renamed.out.find("改名完成，共2个文件，成功转换了2文件\n"), std::string::npos) << renamed.out;
    EXPECT_NE(renamed.err.find("failed part-way"), std::string::npos) << renamed.err;
    EXPECT_EQ(renamed.err.find("cannot read"), std::string::npos) << renamed.err;
    EXPECT_EQ(dir.names().size(), 5u) << "no file lost";
}

TEST_F(Cli, EveryRowNotRenamedIsNamedWithItsReasonInListOrder)
{
    // One file for each reason a pass leaves a name alone, b to g, with a as the one file that
    // moves.
    dir.write("a.mp3", tagged("同名"));
    dir.write("b.mp3", tagged("同名"));
    dir.write("c.mp3", mp3WithoutTag(3000));
    dir.write("d.mp3", tagged("上/下"));
    dir.write("e.mp3", tagged("走了"));
    dir.write("f.mp3", tagged("拒绝"));
    dir.write("g.mp3", tagged("一半"));
    // e.mp3 is removed right after the listing, so the pass finds it gone.
    const std::string gone = dir.file("e.mp3");
    const auto setUp = [&](kelvaro::cli::Environment &env) {
        env.fileSystem = [&](const std::string &) {
            // calls starts as the real system calls and real keeps a copy, so the override can
            // hand on every call it does not fail.
            PosixCalls calls = PosixCalls::system();
            const PosixCalls real = PosixCalls::system();
            // f.mp3: the file system says no; g.mp3: no RENAME_NOREPLACE, and neither name can be unlinked.
            calls.renameat2 = [real](int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
                if (from == std::string_view("f.mp3")) {
                    errno = EACCES;
                    return -1;
                }
                // g's attempt with RENAME_NOREPLACE fails with EINVAL; the expected message shows
                // the pass then leaves g under a ".kelvaro-" name as well as under 一半.mp3, because
                // neither name can be unlinked.
                if (from == std::string_view("g.mp3") && (flags & RENAME_NOREPLACE) != 0) {
                    errno = EINVAL;
                    return -1;
                }
                return real.renameat2(fromDir, from, toDir, to, flags);
            };
            // Every unlink fails with EPERM, the error the message for g quotes.
            calls.unlinkat = [](int, const char *, int) {
                errno = EPERM;
                return -1;
            };
            auto fs = std::make_unique<TestFileSystem>(calls);
            fs->afterList = [gone] { std::remove(gone.c_str()); };
            return fs;
        };
    };
    const Result r = runCli({"--rename", "--yes", dir.path()}, {}, false, setUp);
    EXPECT_EQ(r.status, 1);
    // The temporary name is not known beforehand, so it is found by its ".kelvaro-" prefix.
    std::string leftOver;
    for (const std::string &name : dir.names())
        if (name.rfind(".kelvaro-", 0) == 0)
            leftOver = name;
    // The lines follow list order, b to g; g gives two, one for the half-finished move and one
    // naming the name it left behind.
    EXPECT_EQ(lines(r.err),
              (std::vector<std::string>{
                  "kelvaro-cli: 'b.mp3' not renamed: the name '同名.mp3' is taken",
                  "kelvaro-cli: 'c.mp3' not renamed: the file has no tag",
                  "kelvaro-cli: 'd.mp3' not renamed: the name '上/下.mp3' would leave the folder",
                  "kelvaro-cli: 'e.mp3' not renamed: the file is gone",
                  "kelvaro-cli: 'f.mp3' not renamed: the file system refused the name '拒绝.mp3': " +
                      std::string(std::strerror(EACCES)),
                  "kelvaro-cli: 'g.mp3' is left under two names: it has its new name '一半.mp3' and still '" +
                      leftOver + "': the move could not be finished (" + std::string(std::strerror(EPERM)) +
                      "); the next run finishes it",
                  "kelvaro-cli: '" + leftOver +
                      "' is a name a rename cut short left behind; the file may be one of yours: look at it",
              }));
    // The summary counts all seven files though only a moved.
    EXPECT_EQ(r.out, "a.mp3  →  同名.mp3\n改名完成，共7个文件，成功转换了1文件\n");
    // The leftover sorts first because its name starts with a dot.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{leftOver, "b.mp3", "c.mp3", "d.mp3", "f.mp3", "一半.mp3", "同名.mp3"}));
}

TEST_F(Cli, PreviewGivesEachFileThatWouldNotBeRenamedItsReasonAndExitsZero)
{
    dir.write("01.mp3", mp3WithoutTag(3000));
    dir.write("02.mp3", mp3WithTag(titleField("")));
    // The title's bytes do not read as text, so 03.mp3 gets the not-text reason.
    dir.write("03.mp3", mp3WithTag(titleField("a\x81\x20z")));
    // A tab is a control character, so this title is not text either.
    dir.write("04.mp3", mp3WithTag(titleField("a\tb")));
    dir.write("05.mp3", tagged("a/b"));
    dir.write("06.mp3", tagged("六"));
    const std::string gone = dir.write("07.mp3", tagged("七"));
    dir.write("08.mp3", tagged("同名"));
    dir.write("09.mp3", tagged("同名"));
    dir.write("10.mp3", tagged("目录"));
    // A folder named 目录.mp3 takes 10.mp3's new name.
    makeFolder(dir, "目录.mp3");
    // 11's title gives 01.mp3, held by the untagged 01.mp3; 12's gives 12.mp3, its own name, so it
    // keeps that name under a different verb.
    dir.write("11.mp3", tagged("01"));
    dir.write("12.mp3", tagged("12"));
    const auto setUp = [&](kelvaro::cli::Environment &env) {
        env.fileSystem = [&](const std::string &) {
            auto fs = std::make_unique<TestFileSystem>();
            // Reading 06.mp3 fails with EIO, as its reason shows.
            fs->unreadableFile = "06.mp3";
            fs->afterList = [gone] { std::remove(gone.c_str()); };
            return fs;
        };
    };
    const std::string notText = "the title is not text (an undefined character or a control character)";
    const std::string wont = "would not be renamed";
    struct Row
    {
        std::string name;
        std::string verb; // empty for a row that would be renamed
        std::string reason;
    };
    // 08 and 09 both read 同名: 08, earlier in the list, would take the name, so 09 is told an
    // earlier file takes it and 08 has no reason.
    const Row table[] = {
        {"01.mp3", wont, "the file has no tag"},
        {"02.mp3", wont, "the tag holds no title"},
        {"03.mp3", wont, notText},
        {"04.mp3", wont, notText},
        {"05.mp3", wont, "its new name would leave the folder"},
        {"06.mp3", wont, "the file cannot be read: " + std::string(std::strerror(EIO))},
        {"07.mp3", wont, "the file is gone"},
        {"08.mp3", "", ""},
        {"09.mp3", wont, "an earlier file takes the name '同名.mp3' first"},
        {"10.mp3", wont, "the name '目录.mp3' is taken"},
        {"11.mp3", wont, "the name '01.mp3' is taken"},
        {"12.mp3", "would keep its name", "it is named so already"},
    };
    // Rows with a verb give the standard-error lines in table order; 08, which would be renamed,
    // gives none.
    std::vector<std::string> expectedLines;
    for (const Row &row : table)
        if (!row.verb.empty())
            expectedLines.push_back("kelvaro-cli: '" + row.name + "' " + row.verb + ": " + row.reason);

    const Result text = runCli({dir.path()}, {}, false, setUp);
    EXPECT_EQ(text.status, 0) << "a preview changes nothing, so it fails nothing";
    EXPECT_EQ(lines(text.err), expectedLines);
    // The rows that fail still stand on standard output: twelve rows.
    EXPECT_EQ(lines(text.out).size(), 12u) << text.out;

    // The text run's afterList removed 07.mp3, so it is written again for the JSON run to meet the
    // same folder.
    dir.write("07.mp3", tagged("七"));
    // In JSON the reasons go into the rows under "reason" and standard error stays empty.
    const Result asJson = runCli({"--json", dir.path()}, {}, false, setUp);
    EXPECT_EQ(asJson.status, 0);
    EXPECT_EQ(asJson.err, "");
    std::vector<json> expectedRows;
    for (const Row &row : table) {
        json object = {{"name", row.name}};
        if (!row.reason.empty())
            object["reason"] = row.reason;
        expectedRows.push_back(object);
    }
    std::vector<json> rows = jsonLines(asJson.out);
    // Previews are dropped; only names and reasons are compared.
    for (json &row : rows)
        row.erase("preview");
    EXPECT_EQ(rows, expectedRows);

    dir.write("07.mp3", tagged("七"));
    // No setUp here, so 06 can be read and 07 stays. Of the selected files 01 has a reason and 08
    // would be renamed; rows out of scope carry none, 02 to 05 included.
    const Result selected = runCli({"--json", "--select", "01.mp3", "--select", "08.mp3", dir.path()});
    std::vector<std::string> withReason;
    for (const json &row : jsonLines(selected.out))
        if (row.contains("reason"))
            withReason.push_back(row["name"]);
    EXPECT_EQ(withReason, std::vector<std::string>{"01.mp3"}) << "rows out of scope have no reason";
    // In text form the only reason line is 01's, the first of the expected lines.
    EXPECT_EQ(runCli({"--select", "01.mp3", "--select", "08.mp3", dir.path()}).err, expectedLines[0] + "\n");
}

// An album from Hong Kong and Taiwan, titles, singers and albums in Big5 as the tags hold them: the code page
// chosen decides every name, and under GBK each file says what would read it.
TEST_F(Cli, EncodingDecidesTheNamesAndGbkPointsToIt)
{
    // Five titles from the Big5 sample, written to 01.mp3 to 05.mp3 in this order.
    const std::vector<std::string> titles = {"甜蜜蜜", "月亮代表我的心", "鐵血丹心", "晴天", "流星雨"};
    std::vector<std::string> files;
    std::vector<std::string> right;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const auto song = std::find_if(big5Songs().begin(), big5Songs().end(),
                                       [&](const TaggedSong &s) { return s.title == titles[i]; });
        // A title missing from big5Songs stops the test here rather than write a wrong file.
        ASSERT_NE(song, big5Songs().end()) << titles[i];
        files.push_back("0" + std::to_string(i + 1) + ".mp3");
        dir.write(files.back(), mp3WithSong(*song, "BIG5"));
        right.push_back(titles[i] + ".mp3");
    }
    // What GBK makes of the same bytes: one pair it does not define, and text that is no title.
    const std::vector<std::string> asGbk = {"并籩籩.mp3", "转换失败", "臟﹀うみ.mp3", "锤ぱ.mp3", "瑈琍獴.mp3"};
    const std::string looks = "the tags look like Big5 (Traditional Chinese) text; --encoding big5 or auto reads them";
    const std::string readAsBig5 = "read as Big5: the tags look like Big5 (Traditional Chinese) text";
    const std::string notText = "the title is not text (an undefined character or a control character)";
    // Builds the expected table, one row per file; all five old names are six characters wide, so
    // no padding shows.
    const auto table = [&files](const std::vector<std::string> &names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += files[i] + "  →  " + names[i] + "\n";
        return text;
    };
    // Builds the expected standard error: every file gets one line ending in the shared reason,
    // and the row at notTextRow says it would not be renamed with its own reason first. Passing
    // files.size() matches no row.
    const auto everyRow = [&files](const std::string &reason, std::size_t notTextRow,
                                   const std::string &notTextReason) {
        std::string text;
        for (std::size_t i = 0; i < files.size(); ++i)
            text += "kelvaro-cli: '" + files[i] + "' " +
                    (i == notTextRow ? "would not be renamed: " + notTextReason + "; " : "would be renamed: ") +
                    reason + "\n";
        return text;
    };
    const struct
    {
        std::vector<std::string> options;
        std::vector<std::string> names;
        std::string err;
    } cases[] = {
        {{}, asGbk, everyRow(looks, 1, notText)},
        {{"--encoding", "gbk"}, asGbk, everyRow(looks, 1, notText)},
        {{"--encoding", "big5"}, right, ""},
        {{"--encoding=auto"}, right, everyRow(readAsBig5, files.size(), "")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
        std::vector<std::string> args = c.options;
        args.push_back(dir.path());
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, table(c.names));
        EXPECT_EQ(r.err, c.err);

        // JSON carries the same previews, and each row's reason is the text after the last ": " of
        // its line on standard error.
        args.insert(args.begin(), "--json");
        const Result asJson = runCli(args);
        std::vector<json> rows = jsonLines(asJson.out);
        ASSERT_EQ(rows.size(), files.size());
        const std::vector<std::string> reasons = lines(c.err);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["preview"], c.names[i]);
            if (reasons.empty())
                EXPECT_FALSE(rows[i].contains("reason")) << rows[i];
            else
                EXPECT_TRUE(endsWith(reasons[i], ": " + rows[i]["reason"].get<std::string>())) << rows[i];
        }
        // Under --json every reason sits in the rows, so standard error stays empty.
        EXPECT_EQ(asJson.err, "");
    }
    EXPECT_EQ(dir.names().size(), files.size()) << "a preview renames nothing";

    // The pass gives the files the names the folder's reading gave them.
    const Result renamed = runCli({"--rename", "--yes", "--encoding", "auto", dir.path()});
    EXPECT_EQ(renamed.status, 0) << renamed.err;
    std::vector<std::string> sortedRight = right;
    std::sort(sortedRight.begin(), sortedRight.end());
    EXPECT_EQ(dir.names(), sortedRight);
}

// A GBK album reads under "auto" as it does under "gbk": the same names, and a word only where a title is not
// text, to say that GBK was tried because the folder did not look like Big5.
TEST_F(Cli, AutoLeavesAGbkAlbumAsItWas)
{
    writeAlbum();
    // A file whose title is not text, to show the one place where auto adds a word.
    dir.write("坏.mp3", mp3WithTag(titleField(gbk("晴") + "\x81\x20")));
    const Result plain = runCli({dir.path()});
    const Result detected = runCli({"--encoding", "auto", dir.path()});
    EXPECT_EQ(detected.status, 0);
    // Auto reads this album as GBK, so both runs print the same table.
    EXPECT_EQ(detected.out, plain.out);
    EXPECT_EQ(plain.err, "kelvaro-cli: '10.mp3' would not be renamed: the file has no tag\n"
                         "kelvaro-cli: '坏.mp3' would not be renamed: the title is not text (an undefined character "
                         "or a control character)\n");
    // Only the not-text reason gains the note on the reading; the untagged file's reason stays as
    // under gbk.
    EXPECT_EQ(detected.err, "kelvaro-cli: '10.mp3' would not be renamed: the file has no tag\n"
                            "kelvaro-cli: '坏.mp3' would not be renamed: the title is not text (an undefined "
                            "character or a control character); read as GBK: the tags do not look like Big5 "
                            "(Traditional Chinese) text\n");
}

TEST_F(Cli, QuestionFollowsThePreviewsReasonsAndThePassGivesItsOwn)
{
    dir.write("1.mp3", tagged("晴天"));
    dir.write("2.mp3", mp3WithoutTag(3000));
    // The answer is yes, so the pass runs; it exits 1 because 2.mp3 keeps its name.
    const Result r = runCli({"--rename", dir.path()}, "y\n", true);
    EXPECT_EQ(r.status, 1);
    // Standard error holds the preview's reason, then the question with " [y/N] " and no line end,
    // then the pass's own reason for the same file, worded "not renamed".
    EXPECT_EQ(r.err, "kelvaro-cli: '2.mp3' would not be renamed: the file has no tag\n" +
                         std::string(kelvaro::cli::kRenameQuestion) +
                         " [y/N] kelvaro-cli: '2.mp3' not renamed: the file has no tag\n");
}

TEST_F(Cli, TableShowsControlsBidiAndSeparatorsAsReplacements)
{
    // The UTF-8 bytes of U+FFFD, which stands in the shown name for each character replaced.
    const std::string r = "\xEF\xBF\xBD";
    struct Case
    {
        const char *label;
        std::string name;
        std::string shown;
    };
    // One character each is replaced: C0 and C1 controls, DEL, the bidirectional embeddings,
    // overrides and isolates, and the line and paragraph separators. A no-break space and CJK
    // stay, and a name in GBK is shown decoded.
    const Case cases[] = {
        {"C0", "a\nb.mp3", "a" + r + "b.mp3"},
        {"DEL", "a\x7f.mp3", "a" + r + ".mp3"},
        {"C1 NEL", "a\u0085.mp3", "a" + r + ".mp3"},
        {"C1 CSI", "a\u009b31m.mp3", "a" + r + "31m.mp3"},
        {"right-to-left override", "a\u202etxt.mp3", "a" + r + "txt.mp3"},
        {"left-to-right embedding", "a\u202a.mp3", "a" + r + ".mp3"},
        {"isolates", "\u2066a\u2069.mp3", r + "a" + r + ".mp3"},
        {"line separator", "a\u2028b.mp3", "a" + r + "b.mp3"},
        {"paragraph separator", "a\u2029b.mp3", "a" + r + "b.mp3"},
        {"kept: no-break space and CJK", "a\u00a0晴.mp3", "a\u00a0晴.mp3"},
        {"GBK name", gbk("晴天") + ".mp3", "晴天.mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDir album;
        album.write(c.name, tagged("歌"));
        const Result table = runCli({album.path()});
        // The same name then goes through a -r heading, a usage error and a pass's reason, and
        // must show alike in all four.
        EXPECT_EQ(table.out, c.shown + "  →  歌.mp3\n");
        // The same text stands in a folder's heading and in the not-renamed reason.
        TempDir tree;
        writeIn(makeFolder(tree, c.name), "1.mp3", tagged("歌"));
        const Result headed = runCli({"-r", tree.path()});
        EXPECT_EQ(headed.out, tree.path() + "/" + c.shown + ":\n1.mp3  →  歌.mp3\n");
        // The name is given as the value of --number only so that the usage error repeats it.
        const Result usage = runCli({"--number", c.name, album.path()});
        EXPECT_EQ(usage.err,
                  "kelvaro-cli: --number takes none, old or seq, not '" + c.shown + "' (see kelvaro-cli --help)\n");
        TempDir other;
        other.write(c.name, mp3WithoutTag(3000));
        const Result reason = runCli({"--rename", "--yes", other.path()});
        EXPECT_EQ(reason.err, "kelvaro-cli: '" + c.shown + "' not renamed: the file has no tag\n");
    }
}

TEST_F(Cli, JsonKeepsNamesThatAreNotUtf8ApartAndHandsTheirBytesBack)
{
    // Two names that are not UTF-8 yet show alike, so the shown name alone cannot tell them apart.
    const std::string first = "\x81\x7Fx.mp3";
    const std::string second = "\xFFx.mp3";
    ASSERT_EQ(kelvaro::engine::displayName(first), kelvaro::engine::displayName(second))
        << "the case needs two names shown alike";
    dir.write(first, tagged("一"));
    dir.write(second, tagged("二"));
    dir.write(gbk("晴天") + ".mp3", tagged("三"));
    dir.write("plain.mp3", tagged("四"));

    const std::vector<json> rows = jsonLines(runCli({"--json", dir.path()}).out);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> bytes;
    for (const json &row : rows) {
        // A row with name_hex gives the name's exact bytes in hex and its shown form under name; a
        // row without it has a name that is valid UTF-8 already.
        if (row.contains("name_hex")) {
            bytes.push_back(unhex(row["name_hex"].get<std::string>()));
            EXPECT_EQ(row["name"], kelvaro::engine::displayName(bytes.back()));
        } else {
            EXPECT_TRUE(kelvaro::engine::isValidUtf8(row["name"].get<std::string>()));
        }
        EXPECT_FALSE(row.contains("preview_hex")) << "the previews are UTF-8";
    }
    std::sort(bytes.begin(), bytes.end());
    // Three of the four names carry hex, the GBK one included; plain.mp3 alone goes without.
    EXPECT_EQ(bytes, (std::vector<std::string>{first, gbk("晴天") + ".mp3", second}));

    // --select takes the raw bytes and picks just one of the two names that show alike.
    for (const auto &[name, preview] : {std::pair{first, "一.mp3"}, std::pair{second, "二.mp3"}}) {
        const std::vector<json> selected = jsonLines(runCli({"--json", "--select", name, dir.path()}).out);
        std::vector<std::string> previews;
        for (const json &row : selected)
            if (row["preview"] != " ")
                previews.push_back(row["preview"]);
        EXPECT_EQ(previews, std::vector<std::string>{preview});
    }

    TempDir root;
    // Each name of a path is decoded on its own: a GBK album below a UTF-8 artist.
    makeFolder(root, "歌手");
    // The path has a GBK name below a UTF-8 one.
    const std::string folder = makeFolder(root, "歌手/" + gbk("歌"));
    writeIn(folder, "1.mp3", tagged("歌"));
    const std::vector<json> tree = jsonLines(runCli({"--json", "-r", root.path()}).out);
    ASSERT_EQ(tree.size(), 1u);
    // folder_hex gives the path's exact bytes, while folder shows each name decoded its own way.
    EXPECT_EQ(unhex(tree[0]["folder_hex"].get<std::string>()), folder);
    EXPECT_EQ(tree[0]["folder"], root.path() + "/歌手/歌");
    EXPECT_EQ(runCli({"-r", root.path()}).out, root.path() + "/歌手/歌:\n1.mp3  →  歌.mp3\n");
}

namespace {

// A small library: albums below artists, with what a walk must leave alone.
struct Library
{
    TempDir root;

    // album2 and album10 test natural order, empty and .hidden are folders a walk must not show,
    // notes.txt leaves artist without music, and the two links must be neither climbed nor shown
    // twice.
    Library()
    {
        const std::string artist = makeFolder(root, "artist");
        const std::string album10 = makeFolder(root, "artist/album10");
        const std::string album2 = makeFolder(root, "artist/album2");
        makeFolder(root, "empty");
        const std::string hidden = makeFolder(root, ".hidden");
        writeIn(album2, "1.mp3", tagged("晴天"));
        writeIn(album2, "2.mp3", tagged("七里香"));
        writeIn(album10, "1.mp3", tagged("夜曲"));
        writeIn(artist, "notes.txt", "no music here");
        writeIn(hidden, "1.mp3", tagged("藏"));
        // A link back up would loop; a link aside would show an album twice.
        ::symlink("..", (album2 + "/up").c_str());
        ::symlink(album10.c_str(), root.file("album10-again").c_str());
    }
};

} // namespace

// The same with or without openat2 (an older kernel, a sandbox): a way below a FOLDER is then taken a step at a time.
TEST_F(Cli, TreeShowsEachFolderWithMusicOnceInNaturalOrder)
{
    Library library;
    const std::string root = library.root.path();
    // 0 keeps the real openat2; ENOSYS and EPERM make every call of it fail with that error, and
    // the output must not change.
    for (const int openat2 : {0, ENOSYS, EPERM}) {
        SCOPED_TRACE(openat2 == 0 ? "openat2" : std::string("openat2 answers ") + std::strerror(openat2));
        const auto kernel = [openat2](kelvaro::cli::Environment &env) {
            if (openat2 != 0)
                env.fileSystem = [openat2](const std::string &) {
                    return std::make_unique<PosixFileSystem>(callsWithOpenat2(openat2));
                };
        };
        const Result r = runCli({"--recursive", "--number", "seq", root}, {}, false, kernel);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // album2 comes before album10, seq numbering starts again in each folder and a blank line
        // parts the tables; .hidden, empty and the links show nowhere.
        EXPECT_EQ(r.out, root +
                             "/artist/album2:\n"
                             "1.mp3  →  01晴天.mp3\n"
                             "2.mp3  →  02七里香.mp3\n"
                             "\n" +
                             root +
                             "/artist/album10:\n"
                             "1.mp3  →  01夜曲.mp3\n");

        // With -r each JSON row carries its folder.
        const Result rows = runCli({"--recursive", "--json", root}, {}, false, kernel);
        EXPECT_EQ(jsonLines(rows.out),
                  (std::vector<json>{
                      {{"folder", root + "/artist/album2"}, {"name", "1.mp3"}, {"preview", "晴天.mp3"}},
                      {{"folder", root + "/artist/album2"}, {"name", "2.mp3"}, {"preview", "七里香.mp3"}},
                      {{"folder", root + "/artist/album10"}, {"name", "1.mp3"}, {"preview", "夜曲.mp3"}},
                  }));
    }
}

TEST_F(Cli, SeveralFoldersEachGetTheirOwnTableNumberingAndCounts)
{
    TempDir root;
    const std::string b = makeFolder(root, "b");
    const std::string a10 = makeFolder(root, "a10");
    const std::string a2 = makeFolder(root, "a2");
    writeIn(b, "x.mp3", tagged("乙"));
    writeIn(a10, "x.mp3", tagged("甲十"));
    writeIn(a10, "y.mp3", tagged("甲十"));
    writeIn(a2, "x.mp3", tagged("甲二"));
    // The folders are given as b, a10, a2 and come out in natural order a2, a10, b, each numbered
    // from 01.
    const Result r = runCli({"--rename", "--yes", "--json", "--number", "seq", b, a10, a2});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto moved = [](const std::string &folder, const char *from, const char *to) {
        return json{{"folder", folder}, {"name", from}, {"new_name", to}, {"status", "renamed"}};
    };
    // Per folder in turn: its moves, its counts, then the closing scan, whose rows preview as
    // their own names.
    EXPECT_EQ(jsonLines(r.out), (std::vector<json>{
                                    moved(a2, "x.mp3", "01甲二.mp3"),
                                    {{"folder", a2}, {"processed", 1}, {"renamed", 1}},
                                    {{"folder", a2}, {"name", "01甲二.mp3"}, {"preview", "01甲二.mp3"}},
                                    moved(a10, "x.mp3", "01甲十.mp3"),
                                    moved(a10, "y.mp3", "02甲十.mp3"),
                                    {{"folder", a10}, {"processed", 2}, {"renamed", 2}},
                                    {{"folder", a10}, {"name", "01甲十.mp3"}, {"preview", "01甲十.mp3"}},
                                    {{"folder", a10}, {"name", "02甲十.mp3"}, {"preview", "02甲十.mp3"}},
                                    moved(b, "x.mp3", "01乙.mp3"),
                                    {{"folder", b}, {"processed", 1}, {"renamed", 1}},
                                    {{"folder", b}, {"name", "01乙.mp3"}, {"preview", "01乙.mp3"}},
                                }));
}

TEST_F(Cli, OneQuestionForTheWholeRunAfterEveryPreview)
{
    Library library;
    const std::string root = library.root.path();
    // A preview of an untouched library is the text a renaming run's output must begin with, once
    // the root path is swapped.
    const Result preview = runCli({"-r", root});
    for (const char *answer : {"y\n", "n\n"}) {
        SCOPED_TRACE(answer);
        Library fresh;
        const Result r = runCli({"-r", "--rename", fresh.root.path()}, answer, true);
        const std::string question = std::string(kelvaro::cli::kRenameQuestion) + " [y/N] ";
        // The question opens standard error and comes once, after every folder's preview.
        EXPECT_EQ(r.err.find(question), 0u) << r.err;
        EXPECT_EQ(r.err.find(question, 1), std::string::npos) << "asked once";
        std::string expected = preview.out;
        for (std::size_t at; (at = expected.find(root)) != std::string::npos;)
            expected.replace(at, root.size(), fresh.root.path());
        EXPECT_EQ(r.out.substr(0, expected.size()), expected);
        const bool yes = answer[0] == 'y';
        EXPECT_EQ(r.status, yes ? 0 : 1);
        // The link "up" in album2 stays either way; the two songs move only on yes.
        const std::vector<std::string> renamed = {"up", "七里香.mp3", "晴天.mp3"};
        const std::vector<std::string> kept = {"1.mp3", "2.mp3", "up"};
        EXPECT_EQ(namesIn(fresh.root.file("artist/album2")), yes ? renamed : kept);
    }
}

TEST_F(Cli, NoPreviewBeforeAPassThatNobodyWatches)
{
    struct Case
    {
        std::vector<std::string> options;
        bool terminal;
        bool previewFirst;
    };
    // Only a plain --rename on a terminal previews first; --yes asks nothing, and --json on a
    // terminal asks with no preview before it, the answer y letting the pass run.
    const Case cases[] = {
        {{"--rename", "--yes"}, false, false},
        {{"--rename", "--yes", "--json"}, false, false},
        {{"--rename", "--json"}, true, false},
        {{"--rename"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        TempDir album;
        album.write("1.mp3", tagged("晴天"));
        album.write("2.mp3", tagged("夜曲"));
        // Shared so that every file system the run makes appends to one list that outlives them.
        auto events = std::make_shared<std::vector<std::string>>();
        std::vector<std::string> args = c.options;
        args.push_back(album.path());
        const Result r = runCli(args, "y\n", c.terminal, [&](kelvaro::cli::Environment &env) {
            env.fileSystem = [&](const std::string &) {
                auto fs = std::make_unique<TestFileSystem>();
                fs->events = events;
                return fs;
            };
        });
        EXPECT_EQ(r.status, 0) << r.err;
        // Opens are counted only up to the first move, before the pass starts moving files.
        const auto firstMove = std::find(events->begin(), events->end(), "move 1.mp3");
        ASSERT_NE(firstMove, events->end());
        // The pass reads each file once; a preview shown before it reads them all once more. (Files this
        // young are read again by the pass even after a preview: their times prove nothing yet.)
        const auto opens = std::count_if(events->begin(), firstMove, [](const std::string &e) { return e[0] == 'o'; });
        EXPECT_EQ(opens, c.previewFirst ? 4 : 2);
        EXPECT_EQ(album.names(), (std::vector<std::string>{"夜曲.mp3", "晴天.mp3"}));
    }
}

TEST_F(Cli, UnreadableFoldersInATreeAreNamedAndExitOne)
{
    Library library;
    const std::string root = library.root.path();
    const std::string locked = root + "/artist/album10";
    const std::string cut = root + "/artist";
    const auto setUp = [&](kelvaro::cli::Environment &env) {
        env.fileSystem = [locked, cut](const std::string &folder) {
            auto fs = std::make_unique<TestFileSystem>();
            // Each file system is made for one folder, so only album10 is unreadable and only
            // artist's listing is cut.
            fs->unreadable = folder == locked;
            fs->listingCut = folder == cut;
            return fs;
        };
    };
    const Result r = runCli({"-r", root}, {}, false, setUp);
    EXPECT_EQ(r.status, 1);
    // The cut listing's warning and the walk's note on it come first, then album10's read error;
    // album2 still shows.
    EXPECT_EQ(r.err, "kelvaro-cli: the listing of '" + cut + "' failed part-way (" + std::strerror(EIO) +
                         "); only the files listed before are shown\n"
                         "kelvaro-cli: could not list every folder inside '" +
                         cut +
                         "'\n"
                         "kelvaro-cli: cannot read the folder '" +
                         locked + "': " + std::strerror(EACCES) + "\n");
    EXPECT_EQ(r.out, root + "/artist/album2:\n1.mp3  →  晴天.mp3\n2.mp3  →  七里香.mp3\n");

    // An undo over the same tree: the folders it could not see are named as well, and of the folders never
    // renamed only the FOLDER given is.
    TempDir state;
    // journalRoot points at an empty folder, so there is no journal and nothing to undo.
    const Result undo = runCli({"-r", "--undo", "--yes", root}, {}, false, [&](kelvaro::cli::Environment &env) {
        setUp(env);
        env.journalRoot = state.path();
    });
    EXPECT_EQ(undo.status, 1);
    // Only the root gets the no-rename line; the cut and unreadable folders are named as in the
    // preview.
    EXPECT_EQ(undo.err, "kelvaro-cli: no rename to undo in '" + root +
                            "'\n"
                            "kelvaro-cli: could not list every folder inside '" +
                            cut +
                            "'\n"
                            "kelvaro-cli: cannot read the folder '" +
                            locked + "': " + std::strerror(EACCES) + "\n");
}

TEST_F(Cli, ExitStatusesOfSeveralFolders)
{
    Library library;
    const std::string root = library.root.path();
    const std::string album = root + "/artist/album2";
    const std::string missing = root + "/missing";
    const std::string noSuch = std::strerror(ENOENT);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Two good folders exit 0, as does one folder given twice; a missing folder among good ones
    // exits 1, missing ones alone exit 2; an empty folder is silent under -r and gets a note
    // without it, both exiting 0.
    const Case cases[] = {
        {{album, root + "/artist/album10"}, 0, ""},
        {{album, album + "/", "-r"}, 0, ""},
        {{missing, album}, 1, "kelvaro-cli: cannot read the folder '" + missing + "': " + noSuch + "\n"},
        {{missing, missing + "2", "-r"},
         2,
         "kelvaro-cli: cannot read the folder '" + missing + "': " + noSuch +
             "\nkelvaro-cli: cannot read the folder '" + missing + "2': " + noSuch + "\n"},
        {{"-r", root + "/empty"}, 0, ""},
        {{root + "/empty"}, 0, "kelvaro-cli: no MP3 files in '" + root + "/empty'\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    const Result twice = runCli({album, album + "/", "-r"});
    // One heading and two rows: album2 shown once.
    EXPECT_EQ(lines(twice.out).size(), 3u) << "the same folder is taken once: " << twice.out;
    const Result inside = runCli({album, "-r", root + "/artist"});
    EXPECT_EQ(inside.out, runCli({"-r", root + "/artist"}).out) << "a FOLDER inside another is taken once";
}

namespace {

// An album whose folder times are an hour old, as a library's are: old enough that a listing of it holds while
// they stay as they are. `aside`, outside the tree, is where its links lead.
struct AgedAlbum
{
    TempDir root;
    TempDir aside;
    // album is made from root, which is declared before it and so built first; the order of these
    // members matters.
    std::string album = makeFolder(root, "album");

    AgedAlbum()
    {
        writeIn(album, "01.mp3", tagged("晴天"));
        writeIn(album, "02.mp3", tagged("七里香"));
        writeIn(aside.path(), "x.mp3", tagged("夜曲"));
    }
    // Sets the folder's modification time back; its change time stays now, which the file system's clock, set ahead
    // by a minute, takes for old.
    void age() const
    {
        const timespec anHourAgo{::time(nullptr) - 3600, 0};
        // times[0] is the access time and times[1] the modification time; a failure throws, so no
        // case runs on young times.
        const timespec times[2] = {anHourAgo, anHourAgo};
        if (::utimensat(AT_FDCWD, album.c_str(), times, 0) != 0)
            throw std::runtime_error("cannot age " + album);
    }
};

} // namespace

// Whatever happens to a folder between the walk that found it and its job, the job shows the folder as it is when
// the job looks: as a run sees it that finds it changed already. Only a folder whose times prove it unchanged since
// the walk's listing, and that holds no link, is not listed again.
TEST_F(Cli, AFolderChangedAfterTheWalkIsShownAsItIsWhenItsJobBegins)
{
    using Change = std::function<void(const AgedAlbum &)>;
    // Each case runs on two albums: `walked` gets the after change between the walk and its job,
    // `known` before its run starts, so the two runs must print the same.
    struct Case
    {
        const char *name;
        Change before; // made before the walk, and part of the folder as the walk finds it
        Change after;  // made between the walk and the folder's job
        bool agedClock;
        bool listedAgain;
    };
    const Change nothing = [](const AgedAlbum &) {};
    const Case cases[] = {
        {"nothing changes", nothing, nothing, true, false},
        {"nothing changes, but the folder's times are too young to prove it", nothing, nothing, false, true},
        {"a song added", nothing, [](const AgedAlbum &a) { writeIn(a.album, "03.mp3", tagged("稻香")); }, true, true},
        {"a song removed", nothing, [](const AgedAlbum &a) { std::filesystem::remove(a.album + "/02.mp3"); }, true,
         true},
        {"a song renamed", nothing,
         [](const AgedAlbum &a) { std::filesystem::rename(a.album + "/02.mp3", a.album + "/00.mp3"); }, true, true},
        {"a song swapped for a folder", nothing,
         [](const AgedAlbum &a) {
             std::filesystem::remove(a.album + "/02.mp3");
             std::filesystem::create_directory(a.album + "/02.mp3");
         },
         true, true},
        // The folder itself does not change when what its link leads to does.
        {"a link's song becomes a folder",
         [](const AgedAlbum &a) { std::filesystem::create_symlink(a.aside.file("x.mp3"), a.album + "/03.mp3"); },
         [](const AgedAlbum &a) {
             std::filesystem::remove(a.aside.file("x.mp3"));
             std::filesystem::create_directory(a.aside.file("x.mp3"));
         },
         true, true},
        {"a dangling link finds its song",
         [](const AgedAlbum &a) { std::filesystem::create_symlink(a.aside.file("y.mp3"), a.album + "/03.mp3"); },
         [](const AgedAlbum &a) { writeIn(a.aside.path(), "y.mp3", tagged("稻香")); }, true, true},
    };
    for (const Case &c : cases) {
        for (const std::vector<std::string> &options :
             {std::vector<std::string>{"-r", "-j1"}, std::vector<std::string>{"-r", "-j1", "--rename", "--yes"}}) {
            SCOPED_TRACE(c.name + (" " + testing::PrintToString(options)));
            AgedAlbum walked;
            AgedAlbum known;
            for (const AgedAlbum *a : {&walked, &known}) {
                c.before(*a);
                a->age();
            }
            // known takes the change up front, so its run sees the changed folder from the walk
            // on.
            c.after(known);
            // What the album's job does, in order: "list" for each listing it makes itself, "open" and "move".
            const auto jobEvents = std::make_shared<std::vector<std::string>>();
            const auto setUp = [&](const AgedAlbum &a, bool changeForTheJob) {
                // made counts the file systems made for the album's folder and lives in a
                // shared_ptr so every copy of the lambda shares it; only the walked run changes
                // the folder, at the second one.
                return [&, changeForTheJob, made = std::make_shared<int>(0)](kelvaro::cli::Environment &env) {
                    env.fileSystem = [&, changeForTheJob, made](const std::string &folder) {
                        auto fs = std::make_unique<TestFileSystem>();
                        // With agedClock the file system's clock runs 60 s ahead, counted in
                        // nanoseconds.
                        fs->clockOffsetNs = c.agedClock ? std::int64_t(60'000'000'000) : 0;
                        // The walk's file system for the album comes first; its job's is the next one.
                        if (folder == a.album && ++*made == 2 && changeForTheJob) {
                            c.after(a);
                            fs->events = jobEvents;
                            fs->afterList = [events = jobEvents] { events->push_back("list"); };
                        }
                        return fs;
                    };
                };
            };
            std::vector<std::string> args = options;
            args.push_back(walked.root.path());
            Result r = runCli(args, {}, false, setUp(walked, true));
            args.back() = known.root.path();
            const Result expected = runCli(args, {}, false, setUp(known, false));
            // walked's paths are replaced by known's so the texts can be compared.
            for (std::string *text : {&r.out, &r.err})
                for (std::size_t at; (at = text->find(walked.root.path())) != std::string::npos;)
                    text->replace(at, walked.root.path().size(), known.root.path());
            EXPECT_EQ(r.status, expected.status);
            EXPECT_EQ(r.out, expected.out);
            EXPECT_EQ(r.err, expected.err);
            EXPECT_EQ(namesIn(walked.album), namesIn(known.album));
            // A job that lists the folder itself logs "list" first, and that must happen exactly
            // when the case says.
            EXPECT_EQ(!jobEvents->empty() && jobEvents->front() == "list", c.listedAgain)
                << testing::PrintToString(*jobEvents);
        }
    }
}

TEST_F(Cli, OutputIsTheSameWhateverTheNumberOfJobs)
{
    // Thirty folders, some slower to list than others, some with a file that keeps its name.
    const auto build = [](const TempDir &root) {
        // Every fourth folder, cd0, cd4 up to cd28, has 2.mp3 and x.mp3 both titled 同名, so one of
        // them keeps its name.
        for (int i = 0; i < 30; ++i) {
            const std::string folder = makeFolder(root, "cd" + std::to_string(i));
            for (int k = 0; k < 3; ++k)
                writeIn(folder, std::to_string(k) + ".mp3",
                        tagged(k == 2 && i % 4 == 0 ? "同名" : "歌" + std::to_string(k)));
            if (i % 4 == 0)
                writeIn(folder, "x.mp3", tagged("同名"));
        }
    };
    const auto slowEvenFolders = [](kelvaro::cli::Environment &env) {
        env.fileSystem = [](const std::string &folder) {
            auto fs = std::make_unique<TestFileSystem>();
            // folder.back() is the last digit of cdN, so folders ending in an even digit list 5 ms
            // late and under four jobs can finish after later ones.
            if ((folder.back() - '0') % 2 == 0)
                fs->listDelay = std::chrono::milliseconds(5);
            return fs;
        };
    };
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"-r"}, std::vector<std::string>{"-r", "--json", "--number", "seq"},
          std::vector<std::string>{"-r", "--rename", "--yes"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        TempDir one;
        TempDir four;
        build(one);
        build(four);
        std::vector<std::string> serial = options;
        serial.insert(serial.end(), {"--jobs", "1", one.path()});
        std::vector<std::string> parallel = options;
        parallel.insert(parallel.end(), {"-j4", four.path()});
        const Result a = runCli(serial, {}, false, slowEvenFolders);
        Result b = runCli(parallel, {}, false, slowEvenFolders);
        // four's paths are made one's so the outputs can be compared.
        for (std::string *text : {&b.out, &b.err})
            for (std::size_t at; (at = text->find(four.path())) != std::string::npos;)
                text->replace(at, four.path().size(), one.path());
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        // More than 30 lines, so the runs did show the folders.
        EXPECT_EQ(lines(a.out).size() > 30, true);
    }
}

TEST_F(Cli, ProgressOnlyOnATerminalAndNeverInTheJsonStream)
{
    Library library;
    const auto slow = [](bool terminal) {
        return [terminal](kelvaro::cli::Environment &env) {
            // With a terminal and progressAfter 0 progress shows from the start, and the 150 ms
            // listing delay gives it time to be drawn.
            env.stderrIsTerminal = terminal;
            env.progressAfter = std::chrono::milliseconds(0);
            env.fileSystem = [](const std::string &) {
                auto fs = std::make_unique<TestFileSystem>();
                fs->listDelay = std::chrono::milliseconds(150);
                return fs;
            };
        };
    };
    const Result quiet = runCli({"-r", "--json", "-j1", library.root.path()}, {}, false, slow(false));
    EXPECT_EQ(quiet.err, "");
    const Result shown = runCli({"-r", "--json", "-j1", library.root.path()}, {}, false, slow(true));
    // Progress lines begin with a carriage return and the erase-line escape.
    EXPECT_EQ(shown.err.rfind("\r\033[Kkelvaro-cli: ", 0), 0u) << testing::PrintToString(shown.err);
    EXPECT_NE(shown.err.find(" folders, "), std::string::npos);
    EXPECT_TRUE(endsWith(shown.err, "\r\033[K")) << "the line is cleared at the end";
    EXPECT_EQ(shown.out, quiet.out);
    // No carriage return reaches the JSON stream.
    EXPECT_EQ(shown.out.find('\r'), std::string::npos);
}

TEST_F(Cli, OutputThatCannotBeWrittenIsReportedAndExitsTwo)
{
    // Standard output on a full disk: every write fails.
    struct FullBuffer : std::streambuf
    {
        // overflow returning eof makes every write through the stream fail.
        int overflow(int) override { return traits_type::eof(); }
    };
    writeAlbum();
    struct Case
    {
        std::vector<std::string> args;
        std::string before; // what standard error holds before the failure
    };
    // The preview's reason reaches standard error before the table's first write fails; the other
    // runs have nothing to say before it.
    const Case cases[] = {
        {{dir.path()}, "kelvaro-cli: '10.mp3' would not be renamed: the file has no tag\n"},
        {{"--json", "-r", dir.path()}, ""},
        {{"--help"}, ""},
        {{"--version"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        FullBuffer full;
        std::ostream out(&full);
        std::istringstream in;
        std::ostringstream err;
        kelvaro::cli::Environment env(in, out, err);
        // Each run exits 2, with the one message after whatever came before it.
        EXPECT_EQ(kelvaro::cli::run(c.args, env), 2);
        EXPECT_EQ(err.str(), c.before + "kelvaro-cli: cannot write to standard output\n");
    }
}
