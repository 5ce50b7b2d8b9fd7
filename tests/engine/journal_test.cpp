// SPDX-License-Identifier: MIT
// The journal of a rename pass: what it holds, how a cut-short or damaged one reads, where it lives.
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

const FileState kFolder{7, 99};

std::string journalOf(const std::vector<JournalMove> &moves, bool ended)
{
    std::string text = headerLines("/music/\xC7\xE7 album", kFolder, "123-4");
    for (const JournalMove &move : moves)
        text += moveLine(move);
    for (const JournalMove &move : moves)
        if (move.mark)
            text += markLine(move.seq, *move.mark, move.leftOver);
    if (ended)
        text += endLine(moves.size());
    return text;
}

// A journal is read from its file a piece at a time: a piece may end anywhere, even inside a line.
JournalReading readInPieces(std::string_view text, std::size_t piece)
{
    JournalParser parser;
    for (std::size_t at = 0; at < text.size(); at += piece)
        if (!parser.feed(text.substr(at, piece)))
            break;
    return parser.finish();
}

const std::vector<JournalMove> kMoves = {
    {.seq = 0,
     .from = "01.mp3",
     .to = "\xC7\xE7\xCC\xEC.mp3",
     .file = {.device = 7, .inode = 1001, .size = 4096, .modifiedNs = 1'700'000'000'000'000'000},
     .mark = MoveMark::Moved},
    {.seq = 1,
     .from = "02.mp3",
     .to = "Song.mp3",
     .file = {.device = 7, .inode = 1002, .size = 0, .modifiedNs = 5},
     .mark = MoveMark::TwoNames,
     .leftOver = ".kelvaro-123-4-m1"},
    {.seq = 2,
     .from = "03.mp3",
     .to = "Other.mp3",
     .file = {.device = 7, .inode = 1003, .size = 1, .modifiedNs = -5},
     .mark = std::nullopt},
};

// Sets an environment variable for the length of a test.
class EnvironmentVariable
{
public:
    explicit EnvironmentVariable(const char *name) : m_name(name)
    {
        if (const char *value = std::getenv(name))
            m_old = value;
    }
    ~EnvironmentVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

    void set(const std::string &value) const { ::setenv(m_name, value.c_str(), 1); }
    void unset() const { ::unsetenv(m_name); }

private:
    const char *m_name;
    std::optional<std::string> m_old;
};

mode_t modeOf(const std::string &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

} // namespace

// Journals outlive the version that wrote them: the lines of version 1 stay exactly as they are.
TEST(Journal, LinesKeepTheirFormat)
{
    EXPECT_EQ(moveLine(kMoves[0]), "move 0 7 1001 4096 1700000000000000000 30312e6d7033 c7e7ccec2e6d7033 e01c6586\n");
    EXPECT_EQ(moveLine(kMoves[2]), "move 2 7 1003 1 -5 30332e6d7033 4f746865722e6d7033 10fe962a\n");
    EXPECT_EQ(markLine(1, MoveMark::TwoNames, kMoves[1].leftOver),
              "done 1 two 2e6b656c7661726f2d3132332d342d6d31 1b1c7bf5\n");
    EXPECT_EQ(headerLines("/music/晴天", FileState{7, 99}, "00000000000000001000-42"),
              "kelvaro-journal 1 2356a51f\n"
              "folder 2f6d757369632fe699b4e5a4a9 7 99 fea844c5\n"
              "pass 00000000000000001000-42 36645c24\n");
    EXPECT_EQ(endLine(3), "end 3 2983a958\n");
    EXPECT_EQ(undoneLine(-5), "undone -5 7b29e3f5\n");
}

TEST(Journal, ReadsBackWhatWasWrittenByteForByte)
{
    const JournalReading reading = readJournal(journalOf(kMoves, true));
    ASSERT_EQ(reading.fault, JournalFault::None);
    EXPECT_EQ(reading.pass.folder, "/music/\xC7\xE7 album");
    EXPECT_EQ(reading.pass.folderInode, 99u);
    EXPECT_EQ(reading.pass.id, "123-4");
    EXPECT_TRUE(reading.pass.ended);
    EXPECT_FALSE(reading.pass.undone);
    ASSERT_EQ(reading.pass.moves.size(), 3u);
    for (std::size_t i = 0; i < kMoves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reading.pass.moves[i].from, kMoves[i].from);
        EXPECT_EQ(reading.pass.moves[i].to, kMoves[i].to);
        EXPECT_EQ(reading.pass.moves[i].file, kMoves[i].file);
        EXPECT_EQ(reading.pass.moves[i].mark, kMoves[i].mark);
        EXPECT_EQ(reading.pass.moves[i].leftOver, kMoves[i].leftOver);
    }
    EXPECT_TRUE(readJournal(journalOf(kMoves, true) + undoneLine(5)).pass.undone);
}

// A kill can cut a journal anywhere: it reads as far as its last whole line. Damage in the middle, a newer
// version, or a name that leaves the folder make it untrustworthy as a whole.
TEST(Journal, CutShortReadsAsFarAsItGoesDamagedDoesNot)
{
    const std::string whole = journalOf(kMoves, true);
    const std::string cut = whole.substr(0, whole.size() - 5);
    JournalReading reading = readJournal(cut);
    EXPECT_EQ(reading.fault, JournalFault::None);
    EXPECT_FALSE(reading.pass.ended) << "the end line was cut";
    EXPECT_EQ(reading.pass.moves.size(), 3u);
    for (const std::size_t piece : {1u, 3u, 64u}) {
        SCOPED_TRACE(piece);
        const JournalReading pieces = readInPieces(cut, piece);
        EXPECT_EQ(pieces.fault, JournalFault::None);
        EXPECT_FALSE(pieces.pass.ended);
        ASSERT_EQ(pieces.pass.moves.size(), 3u);
        EXPECT_EQ(pieces.pass.moves[1].leftOver, kMoves[1].leftOver);
        EXPECT_EQ(pieces.pass.moves[0].to, kMoves[0].to);
    }

    EXPECT_EQ(readJournal("").fault, JournalFault::None) << "killed before the header: nothing to undo";
    EXPECT_TRUE(readJournal("").pass.moves.empty());

    struct Case
    {
        const char *what;
        std::string text;
        JournalFault fault;
        std::size_t line;
    };
    std::string flipped = whole;
    flipped[whole.find("move 1") + 10] ^= 1;
    std::string unchecked = whole;
    const std::size_t move0 = whole.find("move 0");
    unchecked.replace(move0, whole.find('\n', move0) - move0, "move 0");
    const std::string header = headerLines("/m", kFolder, "1");
    const std::string newer = journalLine("kelvaro-journal 2") + header.substr(header.find('\n') + 1);
    const Case cases[] = {
        {.what = "a byte changed in a middle line", .text = flipped, .fault = JournalFault::Corrupt, .line = 5},
        {.what = "a line without its checksum", .text = unchecked, .fault = JournalFault::Corrupt, .line = 4},
        {.what = "a middle line that does not parse",
         .text = header + journalLine("move 0 x"),
         .fault = JournalFault::Corrupt,
         .line = 4},
        {.what = "not a journal", .text = "hello\n", .fault = JournalFault::Corrupt, .line = 1},
        {.what = "a newer version", .text = newer, .fault = JournalFault::Newer, .line = 1},
        {.what = "a name with a slash",
         .text = journalOf({{0, "01.mp3", "../x.mp3", 7, 1, 0, 0, std::nullopt, {}}}, false),
         .fault = JournalFault::LeavesFolder,
         .line = 4},
        {.what = "a dot-dot name",
         .text = journalOf({{0, "..", "x.mp3", 7, 1, 0, 0, std::nullopt, {}}}, false),
         .fault = JournalFault::LeavesFolder,
         .line = 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reading = readJournal(c.text);
        EXPECT_EQ(reading.fault, c.fault);
        EXPECT_EQ(reading.badLine, c.line);
        for (const std::size_t piece : {1u, 7u}) {
            reading = readInPieces(c.text, piece);
            EXPECT_EQ(reading.fault, c.fault) << piece;
            EXPECT_EQ(reading.badLine, c.line) << piece;
        }
    }
}

TEST(JournalStore, LivesUnderTheStateHomeWithPrivateModes)
{
    TempDir home;
    const EnvironmentVariable stateHome("XDG_STATE_HOME");
    const EnvironmentVariable userHome("HOME");
    stateHome.set(home.path() + "/state");
    EXPECT_EQ(JournalStore::defaultRoot(), home.path() + "/state/kelvaro");
    stateHome.set("relative/state");
    userHome.set(home.path());
    EXPECT_EQ(JournalStore::defaultRoot(), home.path() + "/.local/state/kelvaro") << "only an absolute one counts";
    stateHome.unset();

    JournalStore store(JournalStore::defaultRoot());
    SysResult<std::unique_ptr<JournalFile>> journal = store.begin("/music/a", kFolder, 1000, 42);
    ASSERT_TRUE(journal) << journal.error();
    const std::string folder = store.root() + "/7-99";
    EXPECT_EQ(modeOf(home.path() + "/.local"), 0700u);
    EXPECT_EQ(modeOf(store.root()), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/" + (*journal)->entry().fileName()), 0600u);
    EXPECT_EQ((*journal)->entry().state, JournalState::Open);
    EXPECT_EQ(store.read(kFolder, (*journal)->entry())->pass.folder, "/music/a")
        << "the header is on disk as soon as the journal is begun";
}

TEST(JournalStore, AnUnwritableStoreFailsBeforeAnyJournal)
{
    TempDir home;
    home.write("state", "a file where the folder should be");
    JournalStore store(home.file("state") + "/kelvaro");
    const SysResult<std::unique_ptr<JournalFile>> journal = store.begin("/music/a", kFolder, 1000, 42);
    EXPECT_FALSE(journal);
    EXPECT_EQ(journal.error(), ENOTDIR);

    PosixCalls calls = PosixCalls::system();
    calls.write = [](int, const void *, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    JournalStore full(home.file("full"), calls);
    const SysResult<std::unique_ptr<JournalFile>> header = full.begin("/music/a", kFolder, 1000, 42);
    EXPECT_EQ(header.error(), ENOSPC) << "a journal whose header cannot be written is no journal";
    EXPECT_TRUE(full.journals(kFolder)->empty()) << "and none is left behind for a later run";
}

// A disk that fills in the middle of a write, then has room again: the journal goes on where the write
// stopped, and reads whole.
TEST(JournalStore, AWriteCutShortGoesOnWhereItStopped)
{
    TempDir root;
    PosixCalls calls = PosixCalls::system();
    // Writes of seven bytes at most; while `filling`, the second write finds the disk full.
    auto filling = std::make_shared<int>(0);
    calls.write = [filling](int fd, const void *buffer, std::size_t n) -> ssize_t {
        if (*filling > 0 && ++*filling == 3) {
            *filling = 0;
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, buffer, std::min<std::size_t>(n, 7));
    };
    JournalStore store(root.path(), calls);
    SysResult<std::unique_ptr<JournalFile>> journal = store.begin("/music/a", kFolder, 1000, 42);
    ASSERT_TRUE(journal);
    (*journal)->add(moveLine(kMoves[0]));
    *filling = 1;
    EXPECT_EQ((*journal)->flush().error(), ENOSPC);
    (*journal)->add(moveLine(kMoves[1]));
    (*journal)->add(endLine(2));
    ASSERT_TRUE(store.settle(kFolder, **journal, JournalState::Closed));
    const JournalReading reading = *store.read(kFolder, (*journal)->entry());
    EXPECT_EQ(reading.fault, JournalFault::None) << "line " << reading.badLine;
    EXPECT_EQ(reading.pass.moves.size(), 2u);
    EXPECT_TRUE(reading.pass.ended);
}

TEST(JournalStore, KeepsTheNewestTwentyOfEachFolder)
{
    TempDir root;
    JournalStore store(root.path());
    const FileState other{7, 100};
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(store.begin("/music/a", kFolder, 1000 + i, 42));
    ASSERT_TRUE(store.begin("/music/b", other, 1, 42));
    store.prune(kFolder);
    store.prune(other);
    const std::vector<JournalEntry> kept = *store.journals(kFolder);
    ASSERT_EQ(kept.size(), JournalStore::kKept);
    EXPECT_NE(kept.front().stamp.find("00000000000000001024"), std::string::npos) << "newest first";
    EXPECT_NE(kept.back().stamp.find("00000000000000001005"), std::string::npos);
    EXPECT_EQ(store.journals(other)->size(), 1u) << "another folder's newest pass stays";
    EXPECT_TRUE(store.journals({1, 2})->empty()) << "a folder never renamed has none";
}

TEST(JournalStore, AJournalStillWrittenIsNotTakenUpAndACutOneEndsOnAWholeLine)
{
    // A kill in the middle of a write; a damaged tail may be longer than one read from the end.
    for (const std::string &cut : {std::string("done 0 mo"), std::string(10000, 'x')}) {
        SCOPED_TRACE(cut.size());
        TempDir root;
        JournalStore store(root.path());
        SysResult<std::unique_ptr<JournalFile>> running = store.begin("/music/a", kFolder, 1000, 42);
        ASSERT_TRUE(running);
        const JournalEntry entry = (*running)->entry();
        EXPECT_EQ(store.reopen(kFolder, entry).error(), EWOULDBLOCK) << "its pass still runs";

        (*running)->add(moveLine(kMoves[0]));
        (*running)->add(cut);
        ASSERT_TRUE((*running)->flush());
        running->reset();

        SysResult<std::unique_ptr<JournalFile>> taken = store.reopen(kFolder, entry);
        ASSERT_TRUE(taken);
        (*taken)->add(endLine(1));
        ASSERT_TRUE(store.settle(kFolder, **taken, JournalState::Closed));
        EXPECT_EQ(store.journals(kFolder)->front().state, JournalState::Closed) << "its name says so";
        const JournalReading reading = *store.read(kFolder, (*taken)->entry());
        EXPECT_EQ(reading.fault, JournalFault::None);
        EXPECT_TRUE(reading.pass.ended);
        EXPECT_EQ(reading.pass.moves.size(), 1u);
    }
}
