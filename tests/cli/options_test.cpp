// SPDX-License-Identifier: MIT
#include "cli/options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

using kelvaro::cli::kDefaultJobs;
using kelvaro::cli::Options;
using kelvaro::cli::parseCommandLine;
using kelvaro::cli::UsageProblem;
using kelvaro::engine::Numbering;
using kelvaro::engine::TagEncoding;

namespace kelvaro::cli {

// Lets GoogleTest print an Options value when EXPECT_EQ fails, field by field in declaration
// order; it sits in kelvaro::cli so argument-dependent lookup finds it beside Options. The
// numbering prints as its integer and the encoding by its name.
void PrintTo(const Options &o, std::ostream *os)
{
    *os << "{numbering " << static_cast<int>(o.numbering) << ", select " << o.select << ' '
        << ::testing::PrintToString(o.selected) << ", recursive " << o.recursive << ", jobs " << o.jobs << ", rename "
        << o.rename << ", undo " << o.undo << ", id3v2 " << o.id3v2 << ", encoding "
        << kelvaro::engine::tagEncodingName(o.encoding) << ", yes " << o.yes << ", json " << o.json << ", help "
        << o.help << ", version " << o.version << ", folders " << ::testing::PrintToString(o.folders) << '}';
}

} // namespace kelvaro::cli

namespace {

// A fixed processor count, so the expected job counts do not hang on the machine running the
// tests; it is small enough that the default stays kDefaultJobs, as every accepted case without -j
// expects.
constexpr unsigned kProcessors = 3;

// A command line that must parse, and the Options it must give; fields left out of the designated
// initializers keep the defaults of Options, so each case names only what differs.
struct Accepted
{
    std::vector<std::string> args;
    Options expected;
    // Whether standard input is a terminal, passed as parseCommandLine's second argument: a
    // --rename without --yes is accepted with true and refused with false.
    bool terminal = false;
};

// A command line that must fail, with the exact reason of the first problem parseCommandLine
// meets.
struct Rejected
{
    std::vector<std::string> args;
    std::string reason;
    // Whether the problem tells the user to look at --help; among these cases only the
    // non-terminal --rename expects false.
    bool pointsToHelp = true;
    bool terminal = false;
};

} // namespace

TEST(Options, AcceptedCommandLines)
{
    // Rules these show: a later --number wins, and "none" gives the default numbering, since that
    // case sets none; --select repeats and keeps an empty value as an entry; in a cluster such as
    // -rj4, -j takes the rest as its value; --jobs ignores leading zeros and brings 999999 down to
    // 256; after -- every argument is a folder, even -- itself; a lone - is a folder; options may
    // follow folders.
    const Accepted cases[] = {
        {{"a"}, {.jobs = kDefaultJobs, .folders = {"a"}}},
        {{"b", "a"}, {.jobs = kDefaultJobs, .folders = {"b", "a"}}},
        {{"--number", "old", "a"}, {.numbering = Numbering::FromOldName, .jobs = kDefaultJobs, .folders = {"a"}}},
        {{"--number=seq", "a"}, {.numbering = Numbering::Sequence, .jobs = kDefaultJobs, .folders = {"a"}}},
        {{"--number=seq", "--number", "none", "a"}, {.jobs = kDefaultJobs, .folders = {"a"}}},
        {{"--select", "x.mp3", "--select=y", "a"},
         {.select = true, .selected = {"x.mp3", "y"}, .jobs = kDefaultJobs, .folders = {"a"}}},
        {{"--select=", "a"}, {.select = true, .selected = {""}, .jobs = kDefaultJobs, .folders = {"a"}}},
        {{"-rj4", "a"}, {.recursive = true, .jobs = 4, .folders = {"a"}}},
        {{"-j", "2", "--recursive", "a"}, {.recursive = true, .jobs = 2, .folders = {"a"}}},
        {{"--jobs=000005", "a"}, {.jobs = 5, .folders = {"a"}}},
        {{"--jobs", "999999", "a"}, {.jobs = 256, .folders = {"a"}}},
        {{"--rename", "--yes", "--json", "a"},
         {.jobs = kDefaultJobs, .rename = true, .yes = true, .json = true, .folders = {"a"}}},
        {{"--rename", "a"}, {.jobs = kDefaultJobs, .rename = true, .folders = {"a"}}, true},
        {{"--", "-a", "--json", "--"}, {.jobs = kDefaultJobs, .folders = {"-a", "--json", "--"}}},
        {{"-", "a"}, {.jobs = kDefaultJobs, .folders = {"-", "a"}}},
        // Help needs no folder and passes every check between options.
        {{"--help"}, {.jobs = kDefaultJobs, .help = true}},
        {{"-rh", "--yes", "--select", "x", "a", "b"},
         {.select = true,
          .selected = {"x"},
          .recursive = true,
          .jobs = kDefaultJobs,
          .yes = true,
          .help = true,
          .folders = {"a", "b"}}},
        {{"--rename", "--help"}, {.jobs = kDefaultJobs, .rename = true, .help = true}},
        // So does --version.
        {{"--version"}, {.jobs = kDefaultJobs, .version = true}},
        {{"--yes", "--select", "x", "--version", "a", "b"},
         {.select = true,
          .selected = {"x"},
          .jobs = kDefaultJobs,
          .yes = true,
          .version = true,
          .folders = {"a", "b"}}},
        {{"--", "--version"}, {.jobs = kDefaultJobs, .folders = {"--version"}}},
    };
    for (const Accepted &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto parsed = parseCommandLine(c.args, c.terminal, kProcessors);
        // The message is built only when the assertion fails, so std::get<UsageProblem> runs only
        // on a result that holds one; ASSERT then ends the test before std::get<Options> could
        // throw.
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageProblem>(parsed).reason;
        // Compares the whole Options, so a field parsing set by mistake fails the case as surely
        // as one it missed; PrintTo above shows the difference.
        EXPECT_EQ(std::get<Options>(parsed), c.expected);
    }
}

// Folders wait on their device more than on processors: many are in hand at once however few the processors.
TEST(Options, TheDefaultJobCountIsSixteenOrTheNumberOfProcessorsIfMore)
{
    // Each pair is a processor count and the default it must give: 0 through 16 processors give 16
    // and 512 give 512, so the default only grows past 16 with the processors.
    for (const auto &[processors, jobs] : {std::pair{0u, 16u}, {1u, 16u}, {7u, 16u}, {16u, 16u}, {512u, 512u}}) {
        SCOPED_TRACE(processors);
        const auto parsed = parseCommandLine({"a"}, false, processors);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed));
        EXPECT_EQ(std::get<Options>(parsed).jobs, jobs);
        // An explicit -j1 wins over the default whatever the processor count, even 512.
        EXPECT_EQ(std::get<Options>(parseCommandLine({"-j1", "a"}, false, processors)).jobs, 1u);
    }
}

TEST(Options, RejectedCommandLinesGiveTheFirstProblem)
{
    // Order matters here: -rx and -hj fail on the later letter, so a cluster is read left to
    // right; "--yes" or "--json" alone reports the missing folder before any rule between options;
    // with two folders --rename fails on --select before the terminal question; -j4r quotes 4r
    // because -j swallowed the r.
    const Rejected cases[] = {
        {{}, "no folder given"},
        {{"--json"}, "no folder given"},
        {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
        {{"--frob=1", "a"}, "option '--frob' takes no value"},
        {{"--json=1", "a"}, "option '--json' takes no value"},
        {{"-x", "a"}, "unknown option '-x'"},
        {{"-rx", "a"}, "unknown option '-x'"},
        {{"--number"}, "option '--number' needs a value"},
        {{"--select"}, "option '--select' needs a value"},
        {{"-j"}, "option '-j' needs a value"},
        {{"-hj"}, "option '-j' needs a value"},
        {{"--number", "2", "a"}, "--number takes none, old or seq, not '2'"},
        {{"--number=", "a"}, "--number takes none, old or seq, not ''"},
        {{"--jobs", "0", "a"}, "--jobs takes a number of folders at a time, 1 or more, not '0'"},
        {{"--jobs=-1", "a"}, "--jobs takes a number of folders at a time, 1 or more, not '-1'"},
        {{"--jobs", "1000000", "a"}, "--jobs takes a number of folders at a time, 1 or more, not '1000000'"},
        {{"-j", "x", "a"}, "-j takes a number of folders at a time, 1 or more, not 'x'"},
        {{"-j4r", "a"}, "-j takes a number of folders at a time, 1 or more, not '4r'"},
        // A problem with the arguments comes before --help.
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"--version", "-x"}, "unknown option '-x'"},
        {{"--version=2"}, "option '--version' takes no value"},
        {{"--yes", "a"}, "--yes goes with --rename or --undo"},
        {{"--yes"}, "no folder given"},
        {{"--select", "x", "a", "b"}, "--select takes the files of one FOLDER, without --recursive"},
        {{"-r", "--select", "x", "a"}, "--select takes the files of one FOLDER, without --recursive"},
        {.args = {"--rename", "a"},
         .reason = "standard input is not a terminal; add --yes to rename without being asked",
         .pointsToHelp = false},
        {{"--rename", "--select", "x", "a", "b"}, "--select takes the files of one FOLDER, without --recursive"},
        {{"--number", "a\nb", "a"},
         "--number takes none, old or seq, not 'a\xEF\xBF\xBD"
         "b'"},
    };
    for (const Rejected &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto parsed = parseCommandLine(c.args, c.terminal, kProcessors);
        ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed));
        // Reasons are compared exactly, quotes included; in the last case the newline in the value
        // comes back as a fixed three-byte sequence, keeping the reason on one line.
        EXPECT_EQ(std::get<UsageProblem>(parsed).reason, c.reason);
        // Checked apart from the reason, so a right message with the wrong pointer to --help still
        // fails.
        EXPECT_EQ(std::get<UsageProblem>(parsed).pointsToHelp, c.pointsToHelp);
    }
}

// The code page of the tags: one of three names, exactly; a later one wins as with --number. An undo takes back
// names already given, so a code page has nothing to do there, as a numbering has not.
TEST(Options, EncodingTakesOneOfThreeNames)
{
    // Each accepted line with the encoding it must give; a line without --encoding gives Gbk.
    const struct
    {
        std::vector<std::string> args;
        TagEncoding encoding;
    } accepted[] = {
        {{"a"}, TagEncoding::Gbk},
        {{"--encoding", "gbk", "a"}, TagEncoding::Gbk},
        {{"--encoding", "big5", "a"}, TagEncoding::Big5},
        {{"--encoding=auto", "a"}, TagEncoding::Auto},
        {{"--encoding=big5", "--encoding", "auto", "a"}, TagEncoding::Auto},
        {{"a", "--encoding", "big5", "--id3v2", "-r"}, TagEncoding::Big5},
    };
    for (const auto &c : accepted) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto parsed = parseCommandLine(c.args, false, kProcessors);
        ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageProblem>(parsed).reason;
        EXPECT_EQ(std::get<Options>(parsed).encoding, c.encoding);
        // The option consumes its value, so "big5" after the folder in the last case never becomes
        // a second folder.
        EXPECT_EQ(std::get<Options>(parsed).folders, std::vector<std::string>{"a"}) << "the value is no FOLDER";
    }
    // With --undo the default changes nothing, as "--number none" does not.
    const auto undo = parseCommandLine({"--undo", "--yes", "--encoding", "gbk", "a"}, false, kProcessors);
    // "--encoding gbk" names the default, so --undo takes it as it takes "--number none"; big5 or
    // auto beside --undo is refused below with undoAlone, on either side of --undo.
    ASSERT_TRUE(std::holds_alternative<Options>(undo));
    EXPECT_TRUE(std::get<Options>(undo).undo);

    const std::string undoAlone =
        "--undo takes back the last pass as it was; it goes with --yes, --json, -r and -j only";
    // The value must match a name exactly, case and a leading space included; "--encoding a" takes
    // a as the value rather than as a folder, and a trailing --encoding needs a value though a
    // folder came before it.
    const Rejected rejected[] = {
        {{"--encoding"}, "option '--encoding' needs a value"},
        {{"a", "--encoding"}, "option '--encoding' needs a value"},
        {{"--encoding", "big-5", "a"}, "--encoding takes gbk, big5 or auto, not 'big-5'"},
        {{"--encoding", "BIG5", "a"}, "--encoding takes gbk, big5 or auto, not 'BIG5'"},
        {{"--encoding", "cp950", "a"}, "--encoding takes gbk, big5 or auto, not 'cp950'"},
        {{"--encoding", " gbk", "a"}, "--encoding takes gbk, big5 or auto, not ' gbk'"},
        {{"--encoding=", "a"}, "--encoding takes gbk, big5 or auto, not ''"},
        {{"--encoding", "a"}, "--encoding takes gbk, big5 or auto, not 'a'"},
        {{"--encoding", "big5", "--undo", "--yes", "a"}, undoAlone},
        {{"--undo", "--encoding=auto", "--yes", "a"}, undoAlone},
    };
    for (const Rejected &c : rejected) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // c.terminal keeps its false default, as none of these lines renames.
        const auto parsed = parseCommandLine(c.args, c.terminal, kProcessors);
        ASSERT_TRUE(std::holds_alternative<UsageProblem>(parsed));
        EXPECT_EQ(std::get<UsageProblem>(parsed).reason, c.reason);
        // Every encoding problem points to --help.
        EXPECT_TRUE(std::get<UsageProblem>(parsed).pointsToHelp);
    }
}
