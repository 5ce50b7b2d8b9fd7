// SPDX-License-Identifier: MIT
#include "memoryregistry.h"
#include "ui/info/sysinfo.h"

#include <QSet>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using kelvaro::test::MemoryRegistry;
using namespace kelvaro::ui;

// Its PATH value holds a command line for the viewer.
const std::string kPathKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
// Its MSINFO value names a folder that should hold MSINFO32.EXE.
const std::string kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// A desktop in memory: which files exist, which programs the PATH holds, which start; what was started and
// whether the message was shown.
class StartSysInfoTest : public testing::Test
{
protected:
    // Wires every service to the fields below, then runs StartSysInfo once.
    void run()
    {
        SysInfoServices services;
        services.registry = &registry;
        // Every path tested is recorded, in order.
        services.isOrdinaryFile = [this](const QString &path) {
            fileTests << path;
            return files.contains(path);
        };
        services.findProgram = [this](const QString &program) {
            // A program on the PATH is found under /usr/bin; any other gives an empty string.
            return onPath.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
        };
        services.startDetached = [this](const QString &program, const QStringList &arguments) {
            // Records program and arguments; a start fails only for programs listed in failing.
            started.push_back(QStringList{program} + arguments);
            return !failing.contains(program);
        };
        services.showUnavailable = [this] { ++messages; };
        StartSysInfo(services);
    }

    MemoryRegistry registry;
    QSet<QString> files;
    QSet<QString> onPath;
    QSet<QString> failing;
    QStringList fileTests;
    std::vector<QStringList> started;
    int messages = 0;
};

TEST_F(StartSysInfoTest, RegistryPathIsSplitAndRunWithoutAShell)
{
    struct Row
    {
        std::string value;
        QStringList command;
    };
    // A trailing NUL is dropped and words split on spaces; a quoted part with a space stays one
    // argument, and shell characters such as ; and ~ pass through as plain arguments.
    const std::vector<Row> rows = {
        {std::string("/opt/msinfo/msinfo32 /report now\0", 33), {"/opt/msinfo/msinfo32", "/report", "now"}},
        {"\"/opt/sys info/viewer\" -x", {"/opt/sys info/viewer", "-x"}},
        {"viewer; rm -rf ~", {"viewer;", "rm", "-rf", "~"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        started.clear();
        registry.set(kPathKey, "PATH", {kRegSz, row.value});
        registry.set(kFolderKey, "MSINFO", {kRegSz, "/opt/msinfo"});
        // A viewer is on the PATH but never started, since the registry command comes first.
        onPath = {"hardinfo"};
        run();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0], row.command);
        EXPECT_EQ(messages, 0);
    }
    // With a PATH value present, the folder value is never read.
    EXPECT_FALSE(registry.queried.contains("MSINFO"));
}

TEST_F(StartSysInfoTest, RegistryViewerThatFailsShowsTheMessageAndTriesNothingElse)
{
    struct Row
    {
        const char *name;
        MemoryRegistry::Value value;
        std::size_t starts;
    };
    // A failed start, an empty text, or a type that reads as empty: each shows the message once.
    const std::vector<Row> rows = {
        {"does not start", {kRegSz, "/opt/msinfo/gone"}, 1},
        {"empty text", {kRegSz, std::string(1, '\0')}, 0},
        {"unread type gives empty text", {kRegExpandSz, "%ProgramFiles%\\msinfo32"}, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        started.clear();
        messages = 0;
        registry.set(kPathKey, "PATH", row.value);
        onPath = {"hardinfo"};
        failing = {"/opt/msinfo/gone"};
        run();
        EXPECT_EQ(started.size(), row.starts);
        // The message ends the search: hardinfo, though on the PATH, is not started.
        EXPECT_EQ(messages, 1);
        EXPECT_FALSE(registry.queried.contains("MSINFO"));
    }
}

TEST_F(StartSysInfoTest, FolderValueRunsTheViewerFileInIt)
{
    registry.set(kFolderKey, "MSINFO", {kRegSz, std::string("/opt/ms info\0", 13)});
    // The viewer path is the folder with its trailing NUL dropped, plus "/MSINFO32.EXE", and it
    // runs without arguments.
    files = {"/opt/ms info/MSINFO32.EXE"};
    onPath = {"hardinfo"};
    run();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], QStringList{"/opt/ms info/MSINFO32.EXE"});
    EXPECT_EQ(messages, 0);
}

TEST_F(StartSysInfoTest, FolderOfAnUnreadTypeTestsTheRootFolder)
{
    registry.set(kFolderKey, "MSINFO", {kRegExpandSz, "%ProgramFiles%"});
    run();
    // An unread type gives an empty folder, so the only file tested is "/MSINFO32.EXE"; with
    // nothing on the PATH, the message follows.
    EXPECT_EQ(fileTests, QStringList{"/MSINFO32.EXE"});
    EXPECT_EQ(messages, 1);
}

TEST_F(StartSysInfoTest, WithoutARegistryViewerTheFirstDesktopViewerOnThePathRuns)
{
    struct Row
    {
        const char *name;
        QSet<QString> onPath;
        QSet<QString> failing;
        QStringList started;
        int messages;
    };
    // hardinfo comes before kinfocenter; a viewer that is found but fails to start gives the
    // message.
    const std::vector<Row> rows = {
        {.name = "first in order wins",
         .onPath = {"kinfocenter", "hardinfo"},
         .failing = {},
         .started = {"/usr/bin/hardinfo"},
         .messages = 0},
        {.name = "later one found",
         .onPath = {"xfce4-taskmanager"},
         .failing = {},
         .started = {"/usr/bin/xfce4-taskmanager"},
         .messages = 0},
        {.name = "found but does not start",
         .onPath = {"kinfocenter"},
         .failing = {"/usr/bin/kinfocenter"},
         .started = {"/usr/bin/kinfocenter"},
         .messages = 1},
        {.name = "none found", .onPath = {}, .failing = {}, .started = {}, .messages = 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        started.clear();
        messages = 0;
        registry.set(kFolderKey, "MSINFO", {kRegSz, "/opt/msinfo"}); // names a folder without the viewer
        onPath = row.onPath;
        failing = row.failing;
        run();
        QStringList programs;
        for (const QStringList &command : started)
            programs << command.join(' ');
        EXPECT_EQ(programs, row.started);
        EXPECT_EQ(messages, row.messages);
    }
}

} // namespace
