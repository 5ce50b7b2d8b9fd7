// SPDX-License-Identifier: MIT
#include "ui/main/commandline.h"

#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using kelvaro::ui::CommandLine;
using kelvaro::ui::parseCommandLine;
using Action = CommandLine::Action;

namespace {

// Path of relative inside the current folder, joined by plain string append, so relative is empty
// or starts with a slash.
std::string here(const std::string &relative)
{
    return std::filesystem::current_path().native() + relative;
}

} // namespace

// What opens a window and on which folder: none given means the stored one; an absolute FOLDER stays as
// typed, a relative one is taken from the current folder; bytes that are not UTF-8 pass untouched.
TEST(CommandLine, FolderForThisRun)
{
    // folder is nullopt when the stored folder is meant. An absolute FOLDER keeps even its
    // trailing slash; a relative one is joined to the current folder with the dot and trailing
    // slash dropped, so ./album/ gives the current folder plus /album. After --, -live is a
    // FOLDER, and Qt's own options are passed over with their values.
    const struct
    {
        std::vector<std::string> args;
        std::optional<std::string> folder;
    } cases[] = {
        {{}, std::nullopt},
        {{"/home/me/音乐"}, "/home/me/音乐"},
        {{"/home/me/音乐/"}, "/home/me/音乐/"},
        {{"/\xb8\xe8\xc7\xfa"}, "/\xb8\xe8\xc7\xfa"},
        {{"\xb8\xe8\xc7\xfa"}, here("/\xb8\xe8\xc7\xfa")},
        {{"."}, here("")},
        {{"./album/"}, here("/album")},
        {{"a\xff"
          "b"},
         here("/a\xff"
              "b")},
        {{"--", "-live"}, here("/-live")},
        {{"-platform", "offscreen", "/srv/music"}, "/srv/music"},
        {{"-style=fusion", "--reverse", "/srv/music"}, "/srv/music"},
        {{"/srv/music", "-qwindowtitle", "歌"}, "/srv/music"},
    };
    for (const auto &c : cases) {
        // Names the failing argument list in the output.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine command = parseCommandLine(c.args);
        EXPECT_EQ(command.action, Action::OpenWindow);
        EXPECT_EQ(command.folder, c.folder);
        EXPECT_TRUE(command.problem.isEmpty());
    }
}

// Help or version wins even when a folder or a Qt option comes with it, and then no folder is set.
TEST(CommandLine, HelpAndVersionWinOverAFolder)
{
    const struct
    {
        std::vector<std::string> args;
        Action action;
    } cases[] = {
        {{"--help"}, Action::ShowHelp},
        {{"-h"}, Action::ShowHelp},
        {{"-?"}, Action::ShowHelp},
        {{"/srv/music", "--help"}, Action::ShowHelp},
        {{"--version"}, Action::ShowVersion},
        {{"-v"}, Action::ShowVersion},
        {{"-platform", "xcb", "-v"}, Action::ShowVersion},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine command = parseCommandLine(c.args);
        EXPECT_EQ(command.action, c.action);
        EXPECT_FALSE(command.folder);
    }
    EXPECT_EQ(kelvaro::ui::versionText(), QStringLiteral("kelvaro 1.0\n"));
    const QString help = kelvaro::ui::helpText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: "))) << help.toStdString();
    for (const char *part : {"[FOLDER]", "--help", "--version", "used last"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(part))) << part;
    // Qt's options are named in the description, not listed one by one.
    EXPECT_FALSE(help.contains(QStringLiteral("<value>")));
}

TEST(CommandLine, MistakesAreRefusedWithTheArgumentNamed)
{
    // Each problem names what was wrong: an option given with =value is named without it, bytes
    // that are not UTF-8 are named as readable text (--歌 here), and an empty string, a -style with
    // no value and a value on --version are each refused.
    const struct
    {
        std::vector<std::string> args;
        const char *problem;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "/srv/music"}, "unknown option '-x'"},
        {{"--size=3"}, "unknown option '--size'"},
        {{"--\xb8\xe8"}, "unknown option '--歌'"},
        {{"/srv/music", "/srv/other"}, "only one FOLDER can be given"},
        {{""}, "the FOLDER is empty"},
        {{"-style"}, "missing value after '-style'"},
        {{"--version=2"}, "unexpected value after '--version'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine command = parseCommandLine(c.args);
        EXPECT_EQ(command.action, Action::Refuse);
        EXPECT_EQ(command.problem.toStdString(), c.problem);
        // A refused command line sets no folder.
        EXPECT_FALSE(command.folder);
    }
}
