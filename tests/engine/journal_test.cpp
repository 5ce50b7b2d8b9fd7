// SPDX-License-Identifier: MIT
// The journal of a rename pass: what it holds, how a cut-short or damaged one reads, where it lives.
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "tests/support/tempdir.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

// Folder identity written into every header built here; ReadsBackWhatWasWrittenByteForByte checks
// that its inode and bornNs come back unchanged, so all three fields must stay non-default.
const FileState kFolder{.device = 7, .inode = 99, .bornNs = 123456789};

std::string journalOf(const std::vector<JournalMove> &moves, bool ended)
{
    // The folder name carries raw bytes above ASCII, so a read-back shows that names come through
    // byte for byte. The pass id's leading number matches the pass number 7.
    std::string text = headerLines("/music/\xC7\xE7 album", kFolder, "0000000007-20261213T134700Z-42", 7);
    for (const JournalMove &move : moves)
        text += moveLine(move);
    for (const JournalMove &move : moves)
        if (move.mark)
            text += markLine(move.index, *move.mark, move.leftOver);
    // The end line records how many moves the pass wrote, here the size of `moves`.
    if (ended)
        text += endLine(moves.size());
    return text;
}

// A journal is read from its file a piece at a time: a piece may end anywhere, even inside a line.
JournalReading readInPieces(std::string_view text, std::size_t piece)
{
    // A fresh parser per call, so no state leaks between the piece sizes a test tries.
    JournalParser parser;
    // `substr` clips the last piece. For example, 10 bytes in pieces of 3 feed 3, 3, 3 and 1. Once
    // `feed` returns false the parser has refused the journal, and the rest is not fed, as a
    // reader of a file would stop.
    for (std::size_t at = 0; at < text.size(); at += piece)
        if (!parser.feed(text.substr(at, piece)))
            break;
    // `finish` decides what a trailing partial line means: a cut-short tail or a header that never
    // got out.
    return parser.finish();
}

// Three moves that cover each mark state: Moved, TwoNames with its left-over name, and no mark at
// all. Sizes 4096, 0 and 1 and times huge, small and negative make the number fields round-trip
// across signs and widths.
const std::vector<JournalMove> kMoves = {
    {.index = 0,
     .from = "01.mp3",
     .to = "\xC7\xE7\xCC\xEC.mp3",
     .file = {.device = 7, .inode = 1001, .size = 4096, .modifiedNs = 1'700'000'000'000'000'000},
     .mark = MoveMark::Moved},
    {.index = 1,
     .from = "02.mp3",
     .to = "Song.mp3",
     .file = {.device = 7, .inode = 1002, .size = 0, .modifiedNs = 5},
     .mark = MoveMark::TwoNames,
     .leftOver = ".kelvaro-123-4-m1"},
    {.index = 2,
     .from = "03.mp3",
     .to = "Other.mp3",
     .file = {.device = 7, .inode = 1003, .size = 1, .modifiedNs = -5},
     .mark = std::nullopt},
};

// Sets an environment variable for the length of a test.
class EnvironmentVariable
{
public:
    // Remembers the variable's value at construction, or that it was unset, so the destructor can
    // put it back whatever the test sets in between.
    explicit EnvironmentVariable(const char *name) : m_name(name)
    {
        if (const char *value = std::getenv(name))
            m_old = value;
    }
    // Restores the remembered value, or unsets the variable if it was absent, so later tests see
    // the environment as it was.
    ~EnvironmentVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Not copyable: two copies would each restore on destruction, and the later one would win.
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

    void set(const std::string &value) const { ::setenv(m_name, value.c_str(), 1); }
    void unset() const { ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive this object; every caller here passes a
    // string literal.
    const char *m_name;
    std::optional<std::string> m_old;
};

// Returns only the permission bits. A failed stat marks the test failed and yields 0, because `st`
// starts zeroed.
mode_t modeOf(const std::string &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

} // namespace

// Journals outlive the version that wrote them: every line keeps its format, checked against checksums worked
// out apart from the code.
TEST(Journal, LinesKeepTheirFormat)
{
    // A move line holds index, device, inode, size and modification time, then both names in
    // encoded form, then a checksum of the line.
    EXPECT_EQ(moveLine(kMoves[0]), "move 0 7 1001 4096 1700000000000000000 30312e6d7033 c7e7ccec2e6d7033 e01c6586\n");
    // A negative modification time is written with its minus sign, not as an unsigned wrap.
    EXPECT_EQ(moveLine(kMoves[2]), "move 2 7 1003 1 -5 30332e6d7033 4f746865722e6d7033 10fe962a\n");
    // A TwoNames mark is written as "two" followed by the left-over name, so an undo can find and
    // drop it.
    EXPECT_EQ(markLine(1, MoveMark::TwoNames, kMoves[1].leftOver),
              "done 1 two 2e6b656c7661726f2d3132332d342d6d31 1b1c7bf5\n");
    // A version-2 header is three lines: magic and version, folder name with device, inode and
    // birth time, then pass id and pass number.
    EXPECT_EQ(headerLines("/music/晴天", kFolder, "0000000007-20261213T134700Z-42", 7),
              "kelvaro-journal 2 ba5ff4a5\n"
              "folder 2f6d757369632fe699b4e5a4a9 7 99 123456789 d12b6c7d\n"
              "pass 0000000007-20261213T134700Z-42 7 2b63a5ae\n");
    EXPECT_EQ(endLine(3), "end 3 2983a958\n");
    // Back lines and back marks are what an undo appends. A back mark with an empty name writes no
    // name field at all.
    EXPECT_EQ(backLine(3), "back 3 17e96897\n");
    EXPECT_EQ(backMarkLine(1, MoveMark::TwoNames, "02.mp3"), "backdone 1 two 30322e6d7033 35355233\n");
    EXPECT_EQ(backMarkLine(0, MoveMark::Moved, {}), "backdone 0 moved d7cccfce\n");
    EXPECT_EQ(undoneLine(-5), "undone -5 7b29e3f5\n");
}

TEST(Journal, ReadsBackWhatWasWrittenByteForByte)
{
    // One back line and one back mark for move 0 mean its undo was tried once and finished; moves
    // 1 and 2 stay untouched by the undo.
    const JournalReading reading =
        readJournal(journalOf(kMoves, true) + backLine(0) + backMarkLine(0, MoveMark::Moved, {}));
    ASSERT_EQ(reading.fault, JournalFault::None);
    EXPECT_EQ(reading.pass.version, 2);
    EXPECT_EQ(reading.pass.folder, "/music/\xC7\xE7 album");
    EXPECT_EQ(reading.pass.folderIdentity.inode, 99u);
    EXPECT_EQ(reading.pass.folderIdentity.bornNs, 123456789);
    EXPECT_EQ(reading.pass.passId, "0000000007-20261213T134700Z-42");
    EXPECT_EQ(reading.pass.passNumber, 7u);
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
        // undoTries counts the back lines of each move, so only move 0 shows one try.
        EXPECT_EQ(reading.pass.moves[i].undoTries, i == 0 ? 1 : 0);
        EXPECT_EQ(reading.pass.moves[i].undone, i == 0 ? std::optional(MoveMark::Moved) : std::nullopt);
    }
    // Any undone line marks the whole pass undone; its numeric field does not change that.
    EXPECT_TRUE(readJournal(journalOf(kMoves, true) + undoneLine(5)).pass.undone);

    // A file left under two names is marked again once its second name is dropped; an undo tried again
    // begins afresh.
    const JournalReading mended = readJournal(journalOf(kMoves, true) + markLine(1, MoveMark::Moved, {}) + backLine(1) +
                                              backMarkLine(1, MoveMark::Kept, {}) + backLine(1));
    ASSERT_EQ(mended.fault, JournalFault::None) << mended.badLine;
    // The later mark wins, and its empty left-over replaces the earlier one.
    EXPECT_EQ(mended.pass.moves[1].mark, MoveMark::Moved);
    EXPECT_EQ(mended.pass.moves[1].leftOver, "");
    EXPECT_EQ(mended.pass.moves[1].undoTries, 2) << "tried twice";
    EXPECT_EQ(mended.pass.moves[1].undone, std::nullopt);
}

// What version 1 wrote, line for line as it wrote it: no creation time, no pass number, no back lines.
TEST(Journal, AVersionOneJournalReadsAsItWasWritten)
{
    // These lines are spelled out rather than built with today's helpers, so a change to those
    // helpers cannot hide a change in how old journals read.
    const std::string v1 = "kelvaro-journal 1 2356a51f\n"
                           "folder 2f6d757369632fe699b4e5a4a9 7 99 fea844c5\n"
                           "pass 00000000000000001000-42 36645c24\n"
                           "move 0 7 1001 4096 1700000000000000000 30312e6d7033 c7e7ccec2e6d7033 e01c6586\n"
                           "done 0 moved 1c00bb14\n"
                           "end 1 c78dc874\n";
    JournalReading reading = readJournal(v1);
    ASSERT_EQ(reading.fault, JournalFault::None) << reading.badLine;
    EXPECT_EQ(reading.pass.version, 1);
    EXPECT_EQ(reading.pass.folder, "/music/晴天");
    // A version-1 folder line has no birth time, and the reader fills in -1.
    EXPECT_EQ(reading.pass.folderIdentity.bornNs, -1) << "unknown, so the folder is known by device and inode";
    // A version-1 pass line has no pass number, so it reads as 0 and the whole id is kept.
    EXPECT_EQ(reading.pass.passNumber, 0u);
    EXPECT_EQ(reading.pass.passId, "00000000000000001000-42");
    ASSERT_EQ(reading.pass.moves.size(), 1u);
    EXPECT_EQ(reading.pass.moves[0].mark, MoveMark::Moved);
    EXPECT_TRUE(reading.pass.ended);
    EXPECT_TRUE(readJournal(v1 + "undone 5 84ceb38f\n").pass.undone);
    // Back lines appended after a version-1 end line are accepted, and the move's undone mark is
    // set from them.
    reading = readJournal(v1 + backLine(0) + backMarkLine(0, MoveMark::Moved, {}));
    EXPECT_EQ(reading.fault, JournalFault::None) << "an undo of today writes its lines into it";
    EXPECT_EQ(reading.pass.moves[0].undone, MoveMark::Moved);
}

// A kill can cut a journal anywhere: it reads as far as its last whole line. Damage in the middle, a newer
// version, a name that is no plain name of the folder, or a line too long to be one make it untrustworthy.
TEST(Journal, CutShortReadsAsFarAsItGoesDamagedDoesNot)
{
    const std::string whole = journalOf(kMoves, true);
    // Dropping the last 5 bytes cuts inside the 15-byte end line, which leaves a partial last
    // line; the three moves before it are whole.
    const std::string cut = whole.substr(0, whole.size() - 5);
    JournalReading reading = readJournal(cut);
    // A partial last line is no fault, only the end of what was read.
    EXPECT_EQ(reading.fault, JournalFault::None);
    EXPECT_FALSE(reading.pass.ended) << "the end line was cut";
    EXPECT_EQ(reading.pass.moves.size(), 3u);
    // Pieces of 1, 3 and 64 bytes put boundaries inside fields, encoded names and checksums, and
    // the result must match the whole-text read.
    for (const std::size_t piece : {1u, 3u, 64u}) {
        SCOPED_TRACE(piece);
        const JournalReading pieces = readInPieces(cut, piece);
        EXPECT_EQ(pieces.fault, JournalFault::None);
        EXPECT_FALSE(pieces.pass.ended);
        ASSERT_EQ(pieces.pass.moves.size(), 3u);
        EXPECT_EQ(pieces.pass.moves[1].leftOver, kMoves[1].leftOver);
        EXPECT_EQ(pieces.pass.moves[0].to, kMoves[0].to);
    }

    // One refused journal: what it shows, its text, the fault expected and the 1-based line
    // blamed; 0 when no single line is at fault.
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
    const std::string header = headerLines("/m", kFolder, "1", 1);
    // Swaps only the first header line for one claiming version 3 and keeps the folder and pass
    // lines, so the version alone makes it refused.
    const std::string newer = journalLine("kelvaro-journal 3") + header.substr(header.find('\n') + 1);
    const auto named = [](std::string from, std::string to) {
        return journalOf({{.index = 0, .from = std::move(from), .to = std::move(to), .file = {7, 1, 0, 0}}}, false);
    };
    // Faults that come from a whole line blame that line. Only a header that never finished gives
    // HeaderCut with no line, and an empty text counts as that too.
    const Case cases[] = {
        {.what = "a byte changed in a middle line", .text = flipped, .fault = JournalFault::Corrupt, .line = 5},
        {.what = "a line without its checksum", .text = unchecked, .fault = JournalFault::Corrupt, .line = 4},
        {.what = "a middle line that does not parse",
         .text = header + journalLine("move 0 x"),
         .fault = JournalFault::Corrupt,
         .line = 4},
        {.what = "a second mark of a move that was not left under two names",
         .text = whole + markLine(0, MoveMark::Kept, {}),
         .fault = JournalFault::Corrupt,
         .line = 10},
        {.what = "an undo's mark without its back line",
         .text = whole + backMarkLine(0, MoveMark::Moved, {}),
         .fault = JournalFault::Corrupt,
         .line = 10},
        {.what = "not a journal", .text = "hello\n", .fault = JournalFault::Corrupt, .line = 1},
        {.what = "a newer version", .text = newer, .fault = JournalFault::Newer, .line = 1},
        {.what = "a name with a slash", .text = named("01.mp3", "../x.mp3"), .fault = JournalFault::BadName, .line = 4},
        {.what = "a dot-dot name", .text = named("..", "x.mp3"), .fault = JournalFault::BadName, .line = 4},
        {.what = "a name with a NUL, which would reach the system cut short",
         .text = named("01.mp3", std::string("x.mp3\0.mp3", 10)),
         .fault = JournalFault::BadName,
         .line = 4},
        {.what = "a private name", .text = named(".kelvaro-1-m0", "x.mp3"), .fault = JournalFault::BadName, .line = 4},
        {.what = "a line longer than any line of a journal",
         .text = header + std::string(kMaxJournalLine + 1, 'x') + "\n",
         .fault = JournalFault::Corrupt,
         .line = 4},
        {.what = "killed before its header was out: nothing to undo",
         .text = header.substr(0, header.find('\n') + 1),
         .fault = JournalFault::HeaderCut,
         .line = 0},
        {.what = "empty", .text = "", .fault = JournalFault::HeaderCut, .line = 0},
    };
    // Every case is read whole and then in 1- and 7-byte pieces; the fault and the blamed line
    // must not depend on where pieces end.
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

// A line of a gigabyte is refused once it is longer than any line can be, never gathered whole.
TEST(Journal, ALongLineIsRefusedWithoutReadingItWhole)
{
    JournalParser parser;
    // A whole header first, so the overlong line that follows is a journal line and not a failed
    // header.
    ASSERT_TRUE(parser.feed(headerLines("/m", kFolder, "1", 1)));
    const std::string piece(1 << 12, 'x');
    std::size_t fed = 0;
    // Feeds 4 KiB of 'x' with no newline until `feed` refuses. The 1 GiB bound only keeps the loop
    // finite if it never does.
    while (parser.feed(piece) && fed < (std::size_t(1) << 30))
        fed += piece.size();
    // `fed` counts only the pieces accepted, so staying at or under kMaxJournalLine shows the
    // refusal came within one maximal line.
    EXPECT_LE(fed, kMaxJournalLine) << "refused as soon as the line outgrew every journal line";
    EXPECT_EQ(parser.finish().fault, JournalFault::Corrupt);
}

namespace {

std::string placeOf(const JournalStore &store, const FileState &folder)
{
    // Each folder's place is named "<device>-<inode>" under the root; for kFolder that is "7-99",
    // the same `place` the refused-store cases spoil.
    return store.root() + "/" + std::to_string(folder.device) + "-" + std::to_string(folder.inode);
}

// Opens the store for a rename of `folder`, failing the test when it cannot.
std::unique_ptr<FolderJournals> opened(JournalStore &store, const FileState &folder = kFolder)
{
    StoreProblem problem;
    // "rename" names what holds the folder; OneRunPerFolderAtATime shows it coming back in the
    // busy holder text.
    std::unique_ptr<FolderJournals> journals = store.open(folder, "rename", problem);
    // On failure, the problem's kind, path and error are printed with the failed expectation.
    EXPECT_TRUE(journals) << int(problem.kind) << " " << problem.path << " " << problem.error;
    return journals;
}

// A pass's journal: begun, its header and `lines` on disk, then named `state`.
JournalEntry written(FolderJournals &journals, std::int64_t nowNs, JournalState state, const std::string &lines = {})
{
    // Each call begins a new pass, so pass numbers go 1, 2, 3 and so on in call order, whatever
    // `nowNs` says.
    SysResult<std::unique_ptr<JournalFile>> journal = journals.begin("/music/a", kFolder, nowNs, 42);
    EXPECT_TRUE(journal);
    (*journal)->add(lines);
    // The state lives in the file's name, so renaming to `state` is what makes the journal Open or
    // Closed on disk.
    EXPECT_TRUE(journals.rename(**journal, state));
    // Taken after the rename, so the entry carries the new state.
    return (*journal)->entry();
}

} // namespace

TEST(JournalStore, LivesUnderTheStateHomeWithPrivateModes)
{
    TempDir home;
    // Both guards restore their variables when the test ends, in reverse order of construction.
    const EnvironmentVariable stateHome("XDG_STATE_HOME");
    const EnvironmentVariable userHome("HOME");
    stateHome.set(home.path() + "/state");
    // An absolute XDG_STATE_HOME puts the store in a folder under it, as the XDG base directory
    // rules give.
    EXPECT_EQ(JournalStore::defaultRoot(), home.path() + "/state/kelvaro");
    stateHome.set("relative/state");
    userHome.set(home.path());
    // A relative XDG_STATE_HOME is ignored, and the default falls back to HOME/.local/state.
    EXPECT_EQ(JournalStore::defaultRoot(), home.path() + "/.local/state/kelvaro") << "only an absolute one counts";
    // Unset, so the store below is made under HOME/.local, which does not exist yet.
    stateHome.unset();

    JournalStore store(JournalStore::defaultRoot());
    std::unique_ptr<FolderJournals> journals = opened(store);
    ASSERT_TRUE(journals);
    // Opening alone creates no per-folder place; it appears with the first journal.
    EXPECT_FALSE(std::filesystem::exists(placeOf(store, kFolder))) << "no place for a folder that has no journal";
    SysResult<std::unique_ptr<JournalFile>> journal = journals->begin("/music/a", kFolder, 1000, 42);
    ASSERT_TRUE(journal) << journal.error();
    // Synced before the modes are checked, so the file and every folder on its way are on disk.
    ASSERT_TRUE((*journal)->sync());
    // Folders made on the way to the store, even .local, get owner-only modes.
    EXPECT_EQ(modeOf(home.path() + "/.local"), 0700u);
    EXPECT_EQ(modeOf(store.root()), 0700u);
    EXPECT_EQ(modeOf(placeOf(store, kFolder)), 0700u);
    EXPECT_EQ(modeOf(journals->pathOf((*journal)->entry())), 0600u);
    // A begun journal stays Open until `rename` names it otherwise.
    EXPECT_EQ((*journal)->entry().state, JournalState::Open);
    EXPECT_EQ(journals->read((*journal)->entry())->pass.folder, "/music/a");
}

// Anything in the store that is not what Kelvaro made there, as it made it, refuses the whole store with
// what is wrong and where; nothing of it, and nothing it leads to, is touched.
TEST(JournalStore, ARefusedStoreSaysWhatIsWrongAndWhereAndTouchesNothing)
{
    using Kind = StoreProblem::Kind;
    struct Case
    {
        const char *what;
        // Spoils the store for one case and returns the path the problem must report.
        std::function<std::string(const TempDir &home, const std::string &root)> spoil; // the path told
        Kind kind;
    };
    // kFolder's place as placeOf names it.
    const std::string place = "/7-99";
    // A name shaped like a journal's inside the place, so the store checks it as one.
    const std::string journal = place + "/0000000001-x-1.journal";
    const Case cases[] = {
        {.what = "the store is a link to elsewhere",
         .spoil =
             [](const TempDir &home, const std::string &root) {
                 std::filesystem::create_directory(home.file("elsewhere"));
                 // The store path itself is a symlink to a real folder, so the link, not its
                 // target, must be refused.
                 std::filesystem::create_directory_symlink(home.file("elsewhere"), root);
                 return root;
             },
         .kind = Kind::NotAFolder},
        {.what = "the store is a file",
         .spoil =
             [](const TempDir &home, const std::string &root) {
                 home.write("kelvaro", "not a folder");
                 return root;
             },
         .kind = Kind::NotAFolder},
        {.what = "anyone may write to the store",
         .spoil =
             [](const TempDir &, const std::string &root) {
                 std::filesystem::create_directory(root);
                 ::chmod(root.c_str(), 0777);
                 return root;
             },
         .kind = Kind::OpenToOthers},
        {.what = "its group may write to the store",
         .spoil =
             [](const TempDir &, const std::string &root) {
                 std::filesystem::create_directory(root);
                 ::chmod(root.c_str(), 0770);
                 return root;
             },
         .kind = Kind::OpenToOthers},
        {.what = "the store is another user's",
         .spoil =
             [](const TempDir &, const std::string &root) {
                 std::filesystem::create_directory(root);
                 // Hands the store to uid+1, so the owner check fails even though the modes are
                 // fine.
                 EXPECT_EQ(::chown(root.c_str(), geteuid() + 1, getegid()), 0);
                 return root;
             },
         .kind = Kind::NotTheUsers},
        {.what = "the folder's place is a link",
         .spoil =
             [&](const TempDir &home, const std::string &root) {
                 std::filesystem::create_directories(root);
                 std::filesystem::create_directory(home.file("elsewhere"));
                 std::filesystem::create_directory_symlink(home.file("elsewhere"), root + place);
                 return root + place;
             },
         .kind = Kind::NotAFolder},
        {.what = "a journal's name is a link to a file of the user's",
         .spoil =
             [&](const TempDir &home, const std::string &root) {
                 std::filesystem::create_directories(root + place);
                 home.write("precious", "the user's own words\nand more");
                 // If the store followed this link, reading or trimming the journal would touch
                 // the user's file.
                 std::filesystem::create_symlink(home.file("precious"), root + journal);
                 return root + journal;
             },
         .kind = Kind::NotAJournal},
        {.what = "a journal's name is a FIFO",
         .spoil =
             [&](const TempDir &, const std::string &root) {
                 std::filesystem::create_directories(root + place);
                 // Opening a FIFO for reading would block until a writer came.
                 EXPECT_EQ(::mkfifo((root + journal).c_str(), 0600), 0);
                 return root + journal;
             },
         .kind = Kind::NotAJournal},
        {.what = "a journal's name is a folder",
         .spoil =
             [&](const TempDir &, const std::string &root) {
                 std::filesystem::create_directories(root + journal);
                 return root + journal;
             },
         .kind = Kind::NotAJournal},
        {.what = "a journal of another user's",
         .spoil =
             [&](const TempDir &, const std::string &root) {
                 std::filesystem::create_directories(root + place);
                 std::ofstream(root + journal) << "x";
                 EXPECT_EQ(::chown((root + journal).c_str(), geteuid() + 1, getegid()), 0);
                 return root + journal;
             },
         .kind = Kind::NotAJournal},
        {.what = "the lock is a link to a file of the user's",
         .spoil =
             [&](const TempDir &home, const std::string &root) {
                 std::filesystem::create_directories(root);
                 home.write("precious", "the user's own words\nand more");
                 // The lock sits beside the place as "<place>.lock", so a link there could be
                 // opened and written through.
                 std::filesystem::create_symlink(home.file("precious"), root + place + ".lock");
                 return root + place + ".lock";
             },
         .kind = Kind::NotAJournal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh home per case, so no case's spoil leaks into the next.
        TempDir home;
        const std::string root = home.file("kelvaro");
        const std::string told = c.spoil(home, root);
        JournalStore store(root);
        StoreProblem problem;
        EXPECT_FALSE(store.open(kFolder, "rename", problem));
        EXPECT_EQ(problem.kind, c.kind);
        EXPECT_EQ(problem.path, told);
        // Checked only in cases that made the file; its words must be exactly as written.
        if (std::filesystem::exists(home.file("precious"))) {
            EXPECT_EQ(readFile(home.file("precious")), "the user's own words\nand more");
        }
        // Nothing was created inside the link's target, so no path was followed.
        EXPECT_FALSE(std::filesystem::exists(home.file("elsewhere") + place)) << "nothing made through a link";
    }
}

// A journal swapped for a link or a FIFO after the store was checked is still never followed nor waited on.
TEST(JournalStore, AJournalSwappedAfterTheCheckIsNeitherFollowedNorWaitedOn)
{
    TempDir home;
    JournalStore store(home.file("kelvaro"));
    std::unique_ptr<FolderJournals> journals = opened(store);
    ASSERT_TRUE(journals);
    // Written and closed before the swap, so the store had already accepted this journal's place
    // and name.
    const JournalEntry entry = written(*journals, 1000, JournalState::Closed);
    const std::string path = journals->pathOf(entry);
    home.write("precious", "the user's own words\nand more");
    std::filesystem::remove(path);
    // The journal's own name now points at the user's file; both `read` and `reopen` must refuse
    // it.
    std::filesystem::create_symlink(home.file("precious"), path);
    EXPECT_FALSE(journals->read(entry));
    EXPECT_FALSE(journals->reopen(entry));
    // `reopen` trims a journal back to its last whole line, so following the link would have cut
    // the user's file.
    EXPECT_EQ(readFile(home.file("precious")), "the user's own words\nand more") << "never cut at its last line";
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // A blocking open would hang here, so returning at once shows the FIFO was never opened to
    // wait.
    EXPECT_FALSE(journals->read(entry)) << "refused at once, not waited on";
    EXPECT_FALSE(journals->reopen(entry));
}

// One run per folder: a second is told the folder is busy and by what, until the first lets go.
TEST(JournalStore, OneRunPerFolderAtATime)
{
    TempDir home;
    JournalStore store(home.file("kelvaro"));
    std::unique_ptr<FolderJournals> first = opened(store);
    ASSERT_TRUE(first);
    StoreProblem problem;
    // A second open of the same folder fails while the first handle lives, even for a different
    // purpose.
    EXPECT_FALSE(store.open(kFolder, "undo", problem));
    EXPECT_EQ(problem.kind, StoreProblem::Kind::Busy);
    // The holder text names the first opener's purpose and process id.
    EXPECT_EQ(problem.holder, "rename " + std::to_string(getpid()));
    // Another inode means another lock file, so it opens freely.
    EXPECT_TRUE(opened(store, {.device = 7, .inode = 100})) << "another folder is no business of this one's lock";
    first.reset();
    // Dropping the handle removes the lock file, and the folder can be opened again.
    EXPECT_FALSE(std::filesystem::exists(store.root() + "/7-99.lock")) << "the lock goes with its holder";
    EXPECT_TRUE(opened(store));
}

// Passes are ordered by their numbers, which only grow, whatever the clock says.
TEST(JournalStore, PassesAreNumberedNotTimed)
{
    TempDir home;
    JournalStore store(home.file("kelvaro"));
    std::unique_ptr<FolderJournals> journals = opened(store);
    ASSERT_TRUE(journals);
    // Time given as 2e18 ns, then 1e18 ns: the second pass gets pass number 2 although its clock
    // value is smaller.
    written(*journals, 2'000'000'000'000'000'000, JournalState::Closed);
    written(*journals, 1'000'000'000'000'000'000, JournalState::Closed); // the clock stepped back
    journals.reset();
    // Reopened so the entries are listed from disk, not from the handle's own memory.
    journals = opened(store);
    ASSERT_EQ(journals->entries().size(), 2u);
    EXPECT_EQ(journals->entries()[0].passNumber, 2u) << "newest first";
    EXPECT_EQ(journals->entries()[1].passNumber, 1u);
    // The pass id begins with the pass number as ten zero-padded digits and a dash, so ids order
    // the same way numbers do.
    EXPECT_EQ(journals->entries()[0].passId.substr(0, 11), "0000000002-");
}

TEST(JournalStore, AnUnwritableStoreFailsBeforeAnyJournal)
{
    TempDir home;
    home.write("state", "a file where the folder should be");
    // The root lies under a regular file, so making it fails with ENOTDIR.
    JournalStore store(home.file("state") + "/kelvaro");
    StoreProblem problem;
    EXPECT_FALSE(store.open(kFolder, "rename", problem));
    // A system error is reported as Failed with its errno, not as a kind of spoiled store.
    EXPECT_EQ(problem.kind, StoreProblem::Kind::Failed);
    EXPECT_EQ(problem.error, ENOTDIR);
}

// A disk that fills in the middle of a write, then has room again: the journal goes on where the write
// stopped, and reads whole.
TEST(JournalStore, AWriteCutShortGoesOnWhereItStopped)
{
    TempDir root;
    // The store's system calls are swapped for the wrapper below; all other calls stay the real
    // ones.
    PosixCalls calls = PosixCalls::system();
    // Writes of seven bytes at most; while `filling`, the second write finds the disk full.
    auto filling = std::make_shared<int>(0);
    calls.write = [filling](int fd, const void *buffer, std::size_t n) -> ssize_t {
        // Zero disables the fault. Once set to 1, each write adds one: the first write reaches 2
        // and goes through, the second reaches 3, fails with ENOSPC and switches the fault off.
        if (*filling > 0 && ++*filling == 3) {
            *filling = 0;
            errno = ENOSPC;
            return -1;
        }
        // Caps each write at 7 bytes, so a line takes several writes and the failure falls inside
        // a line.
        return ::write(fd, buffer, std::min<std::size_t>(n, 7));
    };
    JournalStore store(root.file("kelvaro"), calls);
    std::unique_ptr<FolderJournals> journals = opened(store);
    ASSERT_TRUE(journals);
    SysResult<std::unique_ptr<JournalFile>> journal = journals->begin("/music/a", kFolder, 1000, 42);
    ASSERT_TRUE(journal);
    (*journal)->add(moveLine(kMoves[0]));
    *filling = 1;
    // The flush stops with part of the move 0 line on disk and reports the full disk.
    EXPECT_EQ((*journal)->flush().error(), ENOSPC);
    (*journal)->add(moveLine(kMoves[1]));
    (*journal)->add(endLine(2));
    ASSERT_TRUE(journals->rename(**journal, JournalState::Closed));
    const JournalReading reading = *journals->read((*journal)->entry());
    // A whole read with two moves and an end line shows no byte was lost or written twice.
    EXPECT_EQ(reading.fault, JournalFault::None) << "line " << reading.badLine;
    EXPECT_EQ(reading.pass.moves.size(), 2u);
    EXPECT_TRUE(reading.pass.ended);
}

// The newest twenty stay; an unfinished journal is never dropped, nor another folder's newest.
TEST(JournalStore, KeepsTheNewestTwentyOfEachFolder)
{
    TempDir home;
    JournalStore store(home.file("kelvaro"));
    std::unique_ptr<FolderJournals> journals = opened(store);
    ASSERT_TRUE(journals);
    // Pass 1 left Open, as a run killed midway would leave it.
    written(*journals, 1, JournalState::Open);
    // Passes 2 to 26, all closed, so pruning has five to drop.
    for (int i = 0; i < 25; ++i)
        written(*journals, 1000 + i, JournalState::Closed);
    ASSERT_TRUE(journals->prune());
    journals.reset();
    journals = opened(store);
    const std::vector<JournalEntry> &kept = journals->entries();
    // Twenty closed journals and the open one remain.
    ASSERT_EQ(kept.size(), JournalStore::kKept + 1);
    EXPECT_EQ(kept.front().passNumber, 26u) << "newest first";
    // Newest first from 26, the twentieth kept is pass 26 - 19 = 7, so passes 2 to 6 were dropped.
    EXPECT_EQ(kept[JournalStore::kKept - 1].passNumber, 7u);
    // The open pass sorts last, being oldest by number, yet survives pruning.
    EXPECT_EQ(kept.back().state, JournalState::Open) << "unfinished: kept, whatever its age";
}

TEST(JournalStore, AReopenedJournalEndsOnAWholeLine)
{
    // A kill in the middle of a write; a damaged tail may be longer than one read from the end.
    for (const std::string &cut : {std::string("done 0 mo"), std::string(10000, 'x')}) {
        SCOPED_TRACE(cut.size());
        TempDir home;
        JournalStore store(home.file("kelvaro"));
        std::unique_ptr<FolderJournals> journals = opened(store);
        ASSERT_TRUE(journals);
        SysResult<std::unique_ptr<JournalFile>> running = journals->begin("/music/a", kFolder, 1000, 42);
        ASSERT_TRUE(running);
        // Kept before the reset, because the handle that owns the entry goes away.
        const JournalEntry entry = (*running)->entry();
        (*running)->add(moveLine(kMoves[0]));
        (*running)->add(cut);
        // The cut tail reaches the disk as a killed writer would leave it.
        ASSERT_TRUE((*running)->flush());
        // Drops the handle without a rename, so the journal stays Open as if its run had died.
        running->reset();

        // Reopening trims the file back to just after the move 0 line, so the end line added next
        // starts on a fresh line.
        SysResult<std::unique_ptr<JournalFile>> taken = journals->reopen(entry);
        ASSERT_TRUE(taken);
        (*taken)->add(endLine(1));
        ASSERT_TRUE(journals->rename(**taken, JournalState::Closed));
        // The state is read from the journal's name, and the rename changed it to Closed.
        EXPECT_EQ(journals->entries().front().state, JournalState::Closed) << "its name says so";
        const JournalReading reading = *journals->read((*taken)->entry());
        EXPECT_EQ(reading.fault, JournalFault::None);
        EXPECT_TRUE(reading.pass.ended);
        // The damaged tail is gone: one move, ended, no fault.
        EXPECT_EQ(reading.pass.moves.size(), 1u);
    }
}
