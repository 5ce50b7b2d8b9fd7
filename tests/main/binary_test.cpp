// SPDX-License-Identifier: MIT
// Runs the built kelvaro as a shell would on a machine without a display: what opens no window must work
// there.
#include "tests/support/shell.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>
#include <string>

using namespace kelvaro::testing;

namespace {

class Binary : public ::testing::Test
{
protected:
    // Runs the built binary through runCommand with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // removed by env, so no window system can be reached or picked. The path is quoted but args is
    // not, so one case can pass several words. out is handed on too; the last test gives /dev/full
    // there.
    Outcome kelvaro(const std::string &args, const std::string &out = {})
    {
        return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + shellQuoted(KELVARO_PATH) + " " +
                              args,
                          scratch, out);
    }

    // A fresh temporary folder for each test, handed to runCommand with every run.
    TempDir scratch;
};

} // namespace

TEST_F(Binary, HelpAndVersionPrintWithoutADisplay)
{
    // Help wins over a Qt option that would need a display and over a FOLDER.
    for (const char *args : {"--help", "-h", "-platform xcb --help", "/srv/music --help"}) {
        SCOPED_TRACE(args);
        const Outcome help = kelvaro(args);
        EXPECT_EQ(help.status, 0) << help.err;
        // rfind from position 0 can only match at the start, so this checks for a prefix.
        EXPECT_EQ(help.out.rfind("Usage: ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("[FOLDER]"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }
    for (const char *args : {"--version", "-v"}) {
        SCOPED_TRACE(args);
        const Outcome version = kelvaro(args);
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, "kelvaro 1.0\n");
        EXPECT_EQ(version.err, "");
    }
}

// A mistake is named, exits 2 and opens no window: without a display, a try to open one would abort.
TEST_F(Binary, MistakesExitTwoWithoutAWindow)
{
    const struct
    {
        const char *args;
        const char *err;
    } cases[] = {
        {"--bogus", "kelvaro: unknown option '--bogus' (see kelvaro --help)\n"},
        {"-platform xcb --bogus /srv/music", "kelvaro: unknown option '--bogus' (see kelvaro --help)\n"},
        {"/srv/music /srv/other", "kelvaro: only one FOLDER can be given (see kelvaro --help)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome refused = kelvaro(c.args);
        EXPECT_EQ(refused.status, 2);
        // A refusal writes nothing to standard output, only its one line to standard error.
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, c.err);
    }
}

TEST_F(Binary, OutputThatCannotBeWrittenExitsTwo)
{
    for (const char *args : {"--help", "--version"}) {
        SCOPED_TRACE(args);
        // Writes to /dev/full fail, so help or version that cannot be delivered must end in status
        // 2 with a message, not 0.
        const Outcome full = kelvaro(args, "/dev/full");
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err, "kelvaro: cannot write to standard output\n");
    }
}
