// SPDX-License-Identifier: MIT
#include "cli/cli.h"
#include "engine/batch.h"
#include "engine/gbk.h"
#include "tests/support/mp3file.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using namespace kelvaro::testing;
using nlohmann::json;

namespace {

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

Result runCli(const std::vector<std::string> &args, const std::string &input = {}, bool interactive = false)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Result result;
    result.status = kelvaro::cli::run(args, in, out, err, interactive);
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::string tagged(const std::string &utf8Title, char pad = '\0')
{
    return mp3WithTag(titleField(gbk(utf8Title), pad));
}

std::vector<json> jsonLines(const std::string &text)
{
    std::vector<json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

json row(const std::string &name, const std::string &preview)
{
    return json{{"name", name}, {"preview", preview}};
}

bool isOneLine(const std::string &text)
{
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

class Cli : public ::testing::Test
{
protected:
    // A small album: GBK titles, a space-padded title, a file without a tag, a file that is no MP3.
    void writeAlbum()
    {
        dir.write("1.MP3", tagged("Song A", ' '));
        dir.write("2.mp3", tagged("晴天"));
        dir.write("10.mp3", mp3WithoutTag(3000));
        dir.write("第三首.mp3", tagged("稻香"));
        dir.write("notes.txt", "not music");
    }

    TempDir dir;
};

} // namespace

TEST_F(Cli, PreviewPrintsOldBesideNewInNaturalOrderAlignedForWideCharacters)
{
    writeAlbum();
    const Result r = runCli({dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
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
    struct Case
    {
        std::vector<std::string> options;
        std::vector<std::string> previews;
    };
    const Case cases[] = {
        {{}, {"Song A.mp3", "晴天.mp3", "转换失败", "稻香.mp3"}},
        {{"--number", "none"}, {"Song A.mp3", "晴天.mp3", "转换失败", "稻香.mp3"}},
        {{"--number", "old"}, {"/1Song A.mp3", "/2晴天.mp3", "10.mp3", "三首稻香.mp3"}},
        {{"--number=seq"}, {"01Song A.mp3", "02晴天.mp3", "03.mp3", "04稻香.mp3"}},
    };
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
        EXPECT_EQ(jsonLines(r.out), expected);
    }
}

TEST_F(Cli, SelectTakesOnlyTheNamedRowsAndNumbersThemInOrder)
{
    writeAlbum();
    const Result r = runCli({"--json", "--number", "seq", "--select", "第三首.mp3", "--select=1.MP3", dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(jsonLines(r.out), (std::vector<json>{row("1.MP3", "01Song A.mp3"), row("2.mp3", " "), row("10.mp3", " "),
                                                   row("第三首.mp3", "02稻香.mp3")}));

    const Result missing = runCli({"--rename", "--yes", "--select", "1.mp3", dir.path()});
    EXPECT_EQ(missing.status, 2) << "names are matched exactly, letter case included";
    EXPECT_EQ(missing.out, "");
    EXPECT_TRUE(isOneLine(missing.err)) << missing.err;
    EXPECT_NE(missing.err.find("'1.mp3'"), std::string::npos) << missing.err;
    EXPECT_EQ(dir.names().size(), 5u) << "nothing renamed";
}

TEST_F(Cli, RenameWithYesMovesTheFilesAndReportsTheClosingScan)
{
    const std::string first = dir.write("01.mp3", tagged("七里香"));
    dir.write("02.mp3", tagged("晴天", ' '));
    const std::string firstBytes = readFile(first);

    const Result r = runCli({"--rename", "--yes", "--number", "old", dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "--yes asks nothing";
    EXPECT_EQ(r.out, "改名完成，共2个文件，成功转换了2文件\n"
                     "01七里香.mp3  →  里香七里香.mp3\n"
                     "02晴天.mp3    →  晴天晴天.mp3\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01七里香.mp3", "02晴天.mp3"}));
    EXPECT_EQ(readFile(dir.file("01七里香.mp3")), firstBytes);
}

TEST_F(Cli, RenameInJsonReportsCountsFirst)
{
    dir.write("a.mp3", tagged("晴天"));
    dir.write("b.mp3", tagged("夜曲"));
    const Result r = runCli({"--rename", "--yes", "--json", "--number", "seq", "--select", "b.mp3", dir.path()});
    EXPECT_EQ(r.status, 0);
    // The closing scan leaves nothing selected, so no row is in scope any more.
    EXPECT_EQ(jsonLines(r.out),
              (std::vector<json>{json{{"processed", 1}, {"renamed", 1}}, row("01夜曲.mp3", " "), row("a.mp3", " ")}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"01夜曲.mp3", "a.mp3"}));
}

TEST_F(Cli, RenameRefusesWithoutTerminalOrYes)
{
    writeAlbum();
    const std::vector<std::string> before = dir.names();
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
    const Case cases[] = {{"y\n", true}, {"YES\n", true}, {" yes \r\n", true}, {"\n", false},
                          {"", false},   {"n\n", false},  {"yess\n", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
        TempDir album;
        album.write("01.mp3", tagged("晴天"));
        const Result r = runCli({"--number", "old", album.path()}, "", true);
        const Result renamed = runCli({"--rename", "--number", "old", album.path()}, c.answer, true);
        EXPECT_EQ(renamed.err.find(std::string(kelvaro::engine::kConfirmText)), 0u) << renamed.err;
        EXPECT_EQ(renamed.out.substr(0, r.out.size()), r.out) << "the preview comes before the question";
        EXPECT_EQ(album.names(), std::vector<std::string>{c.renamed ? "01晴天.mp3" : "01.mp3"});
        EXPECT_EQ(renamed.status, c.renamed ? 0 : 1);
        if (!c.renamed) {
            EXPECT_EQ(renamed.out, r.out) << "no summary after a refusal";
        }
    }
}

TEST_F(Cli, YesOnTerminalAsksNothing)
{
    dir.write("01.mp3", tagged("晴天"));
    const Result r = runCli({"--rename", "--yes", dir.path()}, "n\n", true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"晴天.mp3"});
}

TEST_F(Cli, ExitsOneWhenARowInScopeKeepsItsName)
{
    dir.write("1.mp3", tagged("同名"));
    dir.write("2.mp3", tagged("同名"));
    dir.write("3.mp3", mp3WithoutTag(3000));
    const Result r = runCli({"--rename", "--yes", dir.path()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "改名完成，共3个文件，成功转换了1文件");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"2.mp3", "3.mp3", "同名.mp3"}));
}

TEST_F(Cli, UsageErrorsAndUnreadableFoldersExitTwoWithOneLine)
{
    dir.write("01.mp3", tagged("晴天"));
    const std::string notAFolder = dir.file("01.mp3");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--frobnicate", dir.path()},
        {"-x", dir.path()},
        {"--number"},
        {"--number", "2", dir.path()},
        {"--select"},
        {dir.path(), dir.path()},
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
    EXPECT_EQ(dir.names(), std::vector<std::string>{"01.mp3"});
}

TEST_F(Cli, HelpAndOptionEnd)
{
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kelvaro::cli::usage());
    EXPECT_EQ(help.out.rfind("Usage: kelvaro-cli", 0), 0u);
    EXPECT_EQ(help.err, "");

    const Result r = runCli({"--json", "--", "-album"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kelvaro-cli: cannot read the folder '-album'\n") << "after --, -album is a folder";
}

TEST_F(Cli, NamesThatAreNotUtf8OrHoldControlsPrintAsReplacements)
{
    dir.write("\xFF\xFE.mp3", tagged("晴天"));
    dir.write("a\nb.mp3", tagged("夜曲"));
    const std::string bad = "\xEF\xBF\xBD\xEF\xBF\xBD";

    const Result text = runCli({"--number", "old", dir.path()});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(kelvaro::engine::toValidUtf8(text.out), text.out);
    EXPECT_EQ(text.out, "a\xEF\xBF\xBD"
                        "b.mp3  →  \xEF\xBF\xBD"
                        "b夜曲.mp3\n" +
                            bad + ".mp3   →  " + bad + "晴天.mp3\n");

    const Result rows = runCli({"--json", "--number", "old", dir.path()});
    EXPECT_EQ(rows.status, 0);
    EXPECT_EQ(jsonLines(rows.out),
              (std::vector<json>{row("a\nb.mp3", "\nb夜曲.mp3"), row(bad + ".mp3", bad + "晴天.mp3")}));
}
