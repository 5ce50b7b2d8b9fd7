// SPDX-License-Identifier: MIT
// Runs that are interrupted, that race another program, or whose output fails: nothing half-done, and
// exactly what happened said.
#include "cli/signals.h"
#include "engine/journalstore.h"
#include "tests/cli/clitesting.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelvaro::testing;

namespace {

// Moves, but waits on a pipe before each move after the first, so the test can send its signal between.
class HeldMoves final : public ForwardingFileSystem
{
public:
    HeldMoves(int started, int resume)
        : ForwardingFileSystem(std::make_unique<PosixFileSystem>()), m_started(started), m_resume(resume)
    {
    }

    MoveResult move(const Folder &folder, const std::string &from, const std::string &to,
                    const std::string &privateName) override
    {
        MoveResult moved = inner().move(folder, from, to, privateName);
        if (m_moves++ == 0) {
            char byte = 1;
            (void)!::write(m_started, &byte, 1);
            (void)!::read(m_resume, &byte, 1);
        }
        return moved;
    }

private:
    int m_started;
    int m_resume;
    int m_moves = 0;
};

std::vector<std::string> journalsIn(const std::string &root)
{
    std::vector<std::string> names;
    for (const auto &folder : std::filesystem::directory_iterator(root))
        if (folder.is_directory())
            for (const auto &journal : std::filesystem::directory_iterator(folder))
                names.push_back(journal.path().filename().string());
    return names;
}

struct Stopped
{
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kelvaro-cli in a child process and sends it `signal` right after its first move.
Stopped stoppedAfterTheFirstMove(const std::vector<std::string> &args, int signal, const std::string &journalRoot)
{
    TempDir out;
    int started[2];
    int resume[2];
    if (::pipe(started) != 0 || ::pipe(resume) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        const kelvaro::cli::StopRequest &stop = kelvaro::cli::handleStopSignals();
        std::istringstream in;
        std::ofstream report(out.file("out"));
        std::ofstream errors(out.file("err"));
        kelvaro::cli::Environment env(in, report, errors);
        env.stop = &stop.requested;
        env.stopSignal = &stop.signal;
        env.journalRoot = journalRoot;
        env.fileSystem = [&](const std::string &) { return std::make_unique<HeldMoves>(started[1], resume[0]); };
        const int status = kelvaro::cli::run(args, env);
        report.flush();
        errors.flush();
        _exit(status);
    }
    char byte = 0;
    if (child < 0 || ::read(started[0], &byte, 1) != 1 || ::kill(child, signal) != 0 ||
        ::write(resume[1], &byte, 1) != 1)
        return {};
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {};
    return {WEXITSTATUS(status), readFile(out.file("out")), readFile(out.file("err"))};
}

} // namespace

// SIGINT or SIGTERM in the middle of a pass, or of an undo, lets the file in hand finish, closes the journal,
// says what was done and that the run stopped, and exits 128 and the signal.
TEST(CliInterrupt, AStopInThePassOrTheUndoEndsItAfterTheFileInHandWithAReport)
{
    struct Case
    {
        const char *what;
        bool undo;
        int signal;
        int status;
        std::string out;
        std::vector<std::string> names;
    };
    const std::vector<std::string> renamedAll = {"歌1.mp3", "歌2.mp3", "歌3.mp3", "歌4.mp3", "歌5.mp3"};
    const Case cases[] = {
        {.what = "a pass, SIGINT",
         .undo = false,
         .signal = SIGINT,
         .status = 130,
         .out = "01.mp3  →  歌1.mp3\n改名中途停止，共1个文件，成功转换了1文件\n",
         .names = {"02.mp3", "03.mp3", "04.mp3", "05.mp3", "歌1.mp3"}},
        {.what = "a pass, SIGTERM",
         .undo = false,
         .signal = SIGTERM,
         .status = 143,
         .out = "01.mp3  →  歌1.mp3\n改名中途停止，共1个文件，成功转换了1文件\n",
         .names = {"02.mp3", "03.mp3", "04.mp3", "05.mp3", "歌1.mp3"}},
        {.what = "an undo, SIGTERM",
         .undo = true,
         .signal = SIGTERM,
         .status = 143,
         .out = "歌5.mp3  →  05.mp3\n撤销中途停止，共1个文件，改回了1个文件\n",
         .names = {"05.mp3", "歌1.mp3", "歌2.mp3", "歌3.mp3", "歌4.mp3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir state;
        for (int i = 1; i <= 5; ++i)
            dir.write("0" + std::to_string(i) + ".mp3", tagged("歌" + std::to_string(i)));
        if (c.undo) {
            ASSERT_EQ(runCli({"--rename", "--yes", dir.path()}, {}, false,
                             [&](kelvaro::cli::Environment &env) { env.journalRoot = state.path(); })
                          .status,
                      0);
            ASSERT_EQ(dir.names(), renamedAll);
        }
        const Stopped stopped =
            stoppedAfterTheFirstMove({c.undo ? "--undo" : "--rename", "--yes", dir.path()}, c.signal, state.path());
        EXPECT_EQ(stopped.status, c.status);
        EXPECT_EQ(stopped.out, c.out) << "a stopped run says it stopped";
        EXPECT_NE(stopped.err.find("stopped"), std::string::npos) << stopped.err;
        EXPECT_EQ(dir.names(), c.names);
        const std::vector<std::string> journals = journalsIn(state.path());
        ASSERT_EQ(journals.size(), 1u);
        EXPECT_TRUE(journals[0].ends_with(".journal")) << "closed, and open to undo what is left: " << journals[0];
    }
}

// Run again on a folder already renamed, nothing is wrong: every file has its name.
TEST(CliInterrupt, ARerunOnARenamedFolderExitsZero)
{
    TempDir dir;
    TempDir state;
    dir.write("01.mp3", tagged("晴天"));
    dir.write("02.mp3", tagged("七里香"));
    const auto journals = [&](kelvaro::cli::Environment &env) { env.journalRoot = state.path(); };
    ASSERT_EQ(runCli({"--rename", "--yes", dir.path()}, {}, false, journals).status, 0);
    const Result again = runCli({"--rename", "--yes", dir.path()}, {}, false, journals);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "kelvaro-cli: '七里香.mp3' keeps its name: it is named so already\n"
                         "kelvaro-cli: '晴天.mp3' keeps its name: it is named so already\n");
}

namespace {

// An answer that comes only after something else has happened: another program changing a file while the
// question waits.
class LateAnswer final : public std::streambuf
{
public:
    LateAnswer(std::function<void()> meanwhile, std::string answer)
        : m_meanwhile(std::move(meanwhile)), m_answer(std::move(answer))
    {
    }

protected:
    int_type underflow() override
    {
        if (m_meanwhile) {
            m_meanwhile();
            m_meanwhile = nullptr;
            setg(m_answer.data(), m_answer.data(), m_answer.data() + m_answer.size());
            return traits_type::to_int_type(m_answer[0]);
        }
        return traits_type::eof();
    }

private:
    std::function<void()> m_meanwhile;
    std::string m_answer;
};

} // namespace

// The name a person confirmed is the name given, and only to the file it was shown for.
TEST(CliInterrupt, AFileChangedWhileTheQuestionWaitsKeepsItsName)
{
    TempDir dir;
    TempDir state;
    dir.write("01.mp3", tagged("晴天"));
    dir.write("02.mp3", tagged("七里香"));
    LateAnswer answer([&] { dir.write("02.mp3", tagged("稻香")); }, "y\n");
    std::istream in(&answer);
    std::ostringstream out;
    std::ostringstream err;
    kelvaro::cli::Environment env(in, out, err);
    env.stdinIsTerminal = true;
    env.journalRoot = state.path();
    EXPECT_EQ(kelvaro::cli::run({"--rename", dir.path()}, env), 1);
    EXPECT_NE(err.str().find("'02.mp3' not renamed: it changed since the preview showed '七里香.mp3'"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"02.mp3", "晴天.mp3"}));
}

// A folder swapped, after the walk found it, for a link to another one or for another folder itself:
// nothing moves in the other folder, and the folder fails alone with the same message whether its way is taken in
// one call or, without openat2, a step at a time.
TEST(CliInterrupt, AFolderSwappedAfterTheWalkMovesNothingElsewhere)
{
    for (const bool byLink : {true, false}) {
        std::string firstErr;
        for (const int openat2 : {0, ENOSYS}) {
            SCOPED_TRACE(std::string(byLink ? "a link" : "another folder") + (openat2 == 0 ? "" : ", no openat2"));
            TempDir root;
            TempDir elsewhere;
            TempDir state;
            const std::string album = makeFolder(root, "album");
            const std::string other = makeFolder(elsewhere, "other");
            writeIn(album, "01.mp3", tagged("晴天"));
            writeIn(other, "01.mp3", tagged("别处"));
            const auto swap = [&](kelvaro::cli::Environment &env) {
                env.journalRoot = state.path();
                env.fileSystem = [&, swapped = false](const std::string &folder) mutable {
                    if (folder == album && !swapped) {
                        // The walk listed the root first; this is the job's own file system, made once it starts.
                        swapped = true;
                    } else if (folder == album) {
                        std::filesystem::rename(album, root.file("moved"));
                        if (byLink)
                            std::filesystem::create_directory_symlink(other, album);
                        else
                            std::filesystem::rename(other, album);
                    }
                    return std::make_unique<PosixFileSystem>(callsWithOpenat2(openat2));
                };
            };
            const Result r = runCli({"-r", "-j1", "--rename", "--yes", root.path()}, {}, false, swap);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("'" + album + "'"), std::string::npos) << r.err;
            std::string err = r.err;
            for (std::size_t at; (at = err.find(root.path())) != std::string::npos;)
                err.replace(at, root.path().size(), "ROOT");
            if (firstErr.empty())
                firstErr = err;
            EXPECT_EQ(err, firstErr);
            const std::string otherNow = byLink ? other : album;
            EXPECT_EQ(namesIn(otherNow), std::vector<std::string>{"01.mp3"}) << "nothing moved in the other folder";
            EXPECT_EQ(namesIn(root.file("moved")), std::vector<std::string>{"01.mp3"});
        }
    }
}

// The same swap once the folder's job has opened it: the job keeps working in the folder it opened, wherever
// that folder now is, and nothing moves in the one the link leads to.
TEST(CliInterrupt, AFolderSwappedForALinkDuringItsJobIsStillTheOneRenamed)
{
    TempDir root;
    TempDir elsewhere;
    TempDir state;
    const std::string album = makeFolder(root, "album");
    writeIn(album, "01.mp3", tagged("晴天"));
    elsewhere.write("01.mp3", tagged("别处"));
    const auto swap = [&](kelvaro::cli::Environment &env) {
        env.journalRoot = state.path();
        env.fileSystem = [&, made = 0](const std::string &folder) mutable {
            auto fs = std::make_unique<TestFileSystem>();
            // The walk's file system for the folder comes first; the job's is the next one.
            if (folder == album && ++made == 2) {
                fs->afterList = [&, swapped = false]() mutable {
                    if (swapped || !std::filesystem::is_directory(album) || std::filesystem::is_symlink(album))
                        return;
                    swapped = true;
                    std::filesystem::rename(album, root.file("moved"));
                    std::filesystem::create_directory_symlink(elsewhere.path(), album);
                };
            }
            return fs;
        };
    };
    const Result r = runCli({"-r", "-j1", "--rename", "--yes", root.path()}, {}, false, swap);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"01.mp3"}) << "nothing moved in the other folder";
    EXPECT_EQ(namesIn(root.file("moved")), std::vector<std::string>{"晴天.mp3"});
}

// Ctrl-C while the question's preview is made: the question is never asked, whatever the answer waiting.
TEST(CliInterrupt, AStopBeforeTheQuestionAsksNothingAndRenamesNothing)
{
    TempDir dir;
    TempDir state;
    dir.write("01.mp3", tagged("晴天"));
    std::atomic<bool> stop{false};
    std::atomic<int> signal{0};
    const Result r = runCli({"--rename", dir.path()}, "y\n", true, [&](kelvaro::cli::Environment &env) {
        env.journalRoot = state.path();
        env.stop = &stop;
        env.stopSignal = &signal;
        env.fileSystem = [&](const std::string &) {
            auto fs = std::make_unique<TestFileSystem>();
            fs->afterList = [&] {
                signal = SIGINT;
                stop = true;
            };
            return fs;
        };
    });
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err.find("[y/N]"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"01.mp3"});
}
