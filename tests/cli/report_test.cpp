// SPDX-License-Identifier: MIT
#include "cli/folderplan.h"
#include "cli/jsonreport.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/textreport.h"
#include "engine/folderencoding.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "tests/support/mp3file.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using kelvaro::cli::Folder;
using kelvaro::cli::FolderResult;
using kelvaro::cli::JsonReport;
using kelvaro::cli::Output;
using kelvaro::cli::reasonFor;
using kelvaro::cli::Report;
using kelvaro::cli::TextReport;
using kelvaro::engine::CodePage;
using kelvaro::engine::FolderReading;
using kelvaro::engine::kPreviewFailed;
using kelvaro::engine::kPreviewOutOfScope;
using kelvaro::engine::RenameOutcome;
using kelvaro::engine::RowFact;
using kelvaro::engine::RowOutcome;
using kelvaro::engine::RowStatus;
using kelvaro::engine::ScanStatus;
using kelvaro::engine::TagEncoding;
using kelvaro::testing::gbk;

namespace {

// What one folder's rendering wrote to standard output and to standard error.
struct Written
{
    std::string out;
    std::string err;
};

// What a report writes for one folder, as the runner writes it.
Written render(const Report &report, const Folder &folder, const FolderResult &result)
{
    std::ostringstream outStream;
    std::ostringstream errStream;
    bool printedBlock = false;
    // The error stream has no separator; the callback runs when a block first writes, as the
    // Output test counts, and does nothing here.
    Output err(errStream, {}, printedBlock, [] {});
    report.messages(folder, result, err);
    // finish is true while the stream has taken every write, so a failed write fails the case.
    EXPECT_TRUE(err.finish());
    // Both Outputs share printedBlock; clearing it makes the output block count as the first, so
    // no separator comes before it whatever the messages wrote, as the expected text with no
    // leading blank line needs.
    printedBlock = false;
    Output out(outStream, report.separator(), printedBlock, [] {});
    report.output(folder, result, out);
    EXPECT_TRUE(out.finish());
    return {outStream.str(), errStream.str()};
}

using Rows = std::vector<std::pair<std::string, std::string>>; // old name and preview

// Builds a result as a listing leaves it: List1 takes the old names, List2 the previews and listed
// the row indexes 0, 1, 2 and on, the size before each push being the new row's index. The kind
// stays at its default, which writes no rows, as the case of a question shows.
FolderResult listed(const Rows &rows)
{
    FolderResult result;
    result.listing = kelvaro::engine::ScanResult{};
    result.session = std::make_unique<kelvaro::engine::Session>();
    kelvaro::engine::FileTable &table = result.session->table;
    for (const auto &[name, preview] : rows) {
        table.List1.push_back(name);
        table.listed.push_back(static_cast<std::uint32_t>(table.listed.size()));
        table.List2.push_back(preview);
    }
    // Set for a folder listed with no rows, as in each case below without songs.
    result.listedEmpty = rows.empty();
    return result;
}

// A listed result whose kind asks the reports to show the previews.
FolderResult previewed(const Rows &rows)
{
    FolderResult result = listed(rows);
    result.kind = FolderResult::Kind::Preview;
    return result;
}

// What the preview found of each row, beside what it shows.
FolderResult withFacts(FolderResult result, std::vector<RowFact> facts)
{
    // One fact per row, in table order; a result left without facts gives no reasons.
    result.session->table.facts = std::move(facts);
    return result;
}

// A result after a rename pass: processed is given apart from the outcomes, and renamed counts the
// Renamed rows, so Renamed and NameTaken with processed 2 give renamed 1 and the line counting 2
// files, 1 converted.
FolderResult renamed(const Rows &rows, std::int64_t processed, std::vector<RowOutcome> outcomes)
{
    FolderResult result = listed(rows);
    RenameOutcome pass;
    pass.processed = processed;
    for (const RowOutcome &row : outcomes)
        pass.renamed += row.status == RowStatus::Renamed;
    pass.rows = std::move(outcomes);
    result.pass = std::move(pass);
    result.kind = FolderResult::Kind::Pass;
    return result;
}

// A folder the scan could not list: no session, only the status with its errno, whether the
// folders inside went unlisted, and a name that matched no file.
FolderResult notListed(ScanStatus status, int error, bool subfoldersIncomplete, std::optional<std::string> unmatched)
{
    FolderResult result;
    result.listing = kelvaro::engine::ScanResult{status, error};
    result.subfoldersIncomplete = subfoldersIncomplete;
    result.unmatchedName = std::move(unmatched);
    return result;
}

// One folder rendered by both reports; several and recursive set up the reports, and given marks a
// FOLDER named on the command line rather than found by the walk.
struct Case
{
    const char *label;
    FolderResult result;
    bool several = false;
    std::string text{};
    std::string json{};
    std::string err{}; // the same for both
    bool given = true;
    bool recursive = false;
};

} // namespace

TEST(Reports, TextAndJsonOfOneFolder)
{
    // A name built by gbk, which the first case expects in JSON with name_hex beside its shown
    // form.
    const std::string gbkName = gbk("晴天") + ".mp3";
    // Only text writes this note, and only for a FOLDER given on the command line without
    // --recursive.
    const std::string missing = "kelvaro-cli: no MP3 files in '/music/a'\n";
    // In text each name is padded to the widest name's columns, a wide character counting two,
    // then two spaces before the arrow: 第三首.mp3 takes 10 columns, so 1.mp3, of 5, gets 7 spaces. A
    // pass lists in text only the files moved, then the counts; JSON gives every outcome, the
    // counts, then the closing table.
    const Case cases[] = {
        {.label = "preview of one folder: wide names aligned, names not UTF-8 handed back in hex",
         .result = previewed({{"1.mp3", "晴天.mp3"}, {"第三首.mp3", "稻香.mp3"}, {gbkName, "x.mp3"}}),
         .several = false,
         .text = "1.mp3       →  晴天.mp3\n"
                 "第三首.mp3  →  稻香.mp3\n"
                 "晴天.mp3    →  x.mp3\n",
         .json = R"({"name":"1.mp3","preview":"晴天.mp3"})"
                 "\n"
                 R"({"name":"第三首.mp3","preview":"稻香.mp3"})"
                 "\n"
                 R"({"name":"晴天.mp3","name_hex":"c7e7ccec2e6d7033","preview":"x.mp3"})"
                 "\n"},
        {.label = "preview of several folders: each under its path",
         .result = previewed({{"1.mp3", "晴天.mp3"}}),
         .several = true,
         .text = "/music/a:\n1.mp3  →  晴天.mp3\n",
         .json = R"({"folder":"/music/a","name":"1.mp3","preview":"晴天.mp3"})"
                 "\n"},
        {.label = "several folders: a folder without songs is left out",
         .result = previewed({}),
         .several = true,
         .text = "",
         .json = "",
         .err = "",
         .given = false,
         .recursive = true},
        {.label = "several FOLDERs: each one without songs is noted",
         .result = previewed({}),
         .several = true,
         .text = "",
         .json = "",
         .err = missing},
        {.label = "one folder without songs: only a person is told",
         .result = previewed({}),
         .several = false,
         .text = "",
         .json = "",
         .err = missing},
        {.label = "no note for a folder found by the walk",
         .result = previewed({}),
         .several = false,
         .text = "",
         .json = "",
         .err = "",
         .given = false},
        {.label = "no note below a recursive FOLDER",
         .result = previewed({}),
         .several = true,
         .text = "",
         .json = "",
         .err = "",
         .given = true,
         .recursive = true},
        {.label =
             "a pass: each file it moved, the counts, then why a file kept its name; JSON: each file, the counts, the "
             "closing table",
         .result =
             renamed({{"a.mp3", " "}, {"b.mp3", "同名.mp3"}}, 2,
                     {{"a.mp3", "同名.mp3", RowStatus::Renamed, 0}, {"b.mp3", "同名.mp3", RowStatus::NameTaken, 0}}),
         .several = false,
         .text = "a.mp3  →  同名.mp3\n"
                 "改名完成，共2个文件，成功转换了1文件\n",
         .json =
             R"({"name":"a.mp3","new_name":"同名.mp3","status":"renamed"})"
             "\n"
             R"({"name":"b.mp3","new_name":"同名.mp3","status":"name_taken","reason":"the name '同名.mp3' is taken"})"
             "\n"
             R"({"processed":2,"renamed":1})"
             "\n"
             R"({"name":"a.mp3","preview":" "})"
             "\n"
             R"({"name":"b.mp3","preview":"同名.mp3"})"
             "\n",
         .err = "kelvaro-cli: 'b.mp3' not renamed: the name '同名.mp3' is taken\n"},
        {.label = "a pass in several folders names each file by its path",
         .result = renamed({{"c.mp3", " "}}, 1, {{"c.mp3", "", RowStatus::NoTitle, 0}}),
         .several = true,
         .text = "/music/a:\n改名完成，共1个文件，成功转换了0文件\n",
         .json = R"({"folder":"/music/a","name":"c.mp3","status":"no_title","reason":"the tag holds no title"})"
                 "\n"
                 R"({"folder":"/music/a","processed":1,"renamed":0})"
                 "\n"
                 R"({"folder":"/music/a","name":"c.mp3","preview":" "})"
                 "\n",
         .err = "kelvaro-cli: '/music/a/c.mp3' not renamed: the tag holds no title\n"},
        {.label = "several folders: a pass over nothing in a folder now empty is left out",
         .result = renamed({}, 0, {}),
         .several = true,
         .text = "",
         .json = "",
         .err = "",
         .given = false,
         .recursive = true},
        {.label = "several folders: a pass over nothing is shown while the folder has songs",
         .result = renamed({{"d.mp3", " "}}, 0, {}),
         .several = true,
         .text = "/music/a:\n改名完成，共0个文件，成功转换了0文件\n",
         .json = R"({"folder":"/music/a","processed":0,"renamed":0})"
                 "\n"
                 R"({"folder":"/music/a","name":"d.mp3","preview":" "})"
                 "\n"},
        {.label = "several folders: a pass that took files is shown though none are left",
         .result = renamed({}, 1, {{"f.mp3", "", RowStatus::Gone, 0}}),
         .several = true,
         .text = "/music/a:\n改名完成，共1个文件，成功转换了0文件\n",
         .json = R"({"folder":"/music/a","name":"f.mp3","status":"gone","reason":"the file is gone"})"
                 "\n"
                 R"({"folder":"/music/a","processed":1,"renamed":0})"
                 "\n",
         .err = "kelvaro-cli: '/music/a/f.mp3' not renamed: the file is gone\n",
         .given = false,
         .recursive = true},
        {.label =
             "a journal that could not be written, then one that could not be closed: each named on standard error",
         .result =
             [] {
                 // A pass over one listed file that renamed nothing, with both journal errno
                 // values then set on it.
                 FolderResult result = renamed({{"a.mp3", " "}}, 0, {});
                 result.pass->journalError = ENOSPC;
                 // Each gets its own line on standard error in both reports, with the system's
                 // text for its errno.
                 result.pass->journalCloseError = EIO;
                 return result;
             }(),
         .several = false,
         .text = "改名完成，共0个文件，成功转换了0文件\n",
         .json = R"({"processed":0,"renamed":0})"
                 "\n"
                 R"({"name":"a.mp3","preview":" "})"
                 "\n",
         .err = "kelvaro-cli: cannot write the journal of '/music/a': " + std::string(std::strerror(ENOSPC)) +
                "; no file was renamed from there on\n"
                "kelvaro-cli: cannot close the journal of '/music/a': " +
                std::string(std::strerror(EIO)) + "; the next rename there closes it\n"},
        {.label = "listed for a question whose output is not read first",
         .result = listed({{"e.mp3", ""}}),
         .several = false,
         .text = "",
         .json = ""},
        {.label = "unreadable: one line with the system's reason, nothing more",
         .result = notListed(ScanStatus::FolderUnreadable, ENOTDIR, true, std::nullopt),
         .several = true,
         .text = "",
         .json = "",
         .err = "kelvaro-cli: cannot read the folder '/music/a': " + std::string(std::strerror(ENOTDIR)) + "\n"},
        {.label = "moved since the walk found it",
         .result = notListed(ScanStatus::FolderUnreadable, ESTALE, false, std::nullopt),
         .several = true,
         .text = "",
         .json = "",
         .err = "kelvaro-cli: cannot read the folder '/music/a': it was moved or replaced while the run went on\n"},
        {.label = "listing problems, in the order they arose",
         .result = notListed(ScanStatus::Incomplete, EIO, true, "x\n.mp3"),
         .several = true,
         .text = "",
         .json = "",
         .err = "kelvaro-cli: the listing of '/music/a' failed part-way (" + std::string(std::strerror(EIO)) +
                "); only the files listed before are shown\n"
                "kelvaro-cli: could not list every folder inside '/music/a'\n"
                "kelvaro-cli: no MP3 file named 'x\xEF\xBF\xBD.mp3' in '/music/a'\n"},
    };
    // Each case goes through both reports for the same folder; the text report takes several and
    // recursive, JSON only several.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The folder is /music/a in every case; only given varies, the last two fields stay false
        // and empty.
        const Folder folder{"/music/a", c.given, false, {}};
        const Written text = render(TextReport(c.several, c.recursive), folder, c.result);
        const Written json = render(JsonReport(c.several), folder, c.result);
        EXPECT_EQ(text.out, c.text);
        EXPECT_EQ(json.out, c.json);
        EXPECT_EQ(text.err, c.err);
        // Only the note of a folder without songs differs: JSON writes it nowhere; every other
        // message is the same in both reports.
        EXPECT_EQ(json.err, c.err == missing ? "" : c.err);
    }
}

TEST(Reports, TextSeparatesFoldersAndShowsThePreviewBeforeTheQuestion)
{
    // Only text with several folders parts the blocks, by a blank line; JSON lines need none.
    EXPECT_EQ(TextReport(true, false).separator(), "\n");
    EXPECT_EQ(TextReport(false, false).separator(), "");
    EXPECT_EQ(JsonReport(true).separator(), "");
    EXPECT_TRUE(TextReport(false, false).previewsBeforeQuestion());
    // Text shows the preview before the question is asked; JSON writes it after the answer.
    EXPECT_FALSE(JsonReport(false).previewsBeforeQuestion()) << "a program reads its output after the answer";
}

// A folder's block is written in pieces: the separator still comes once, before the block, and never for a
// block that writes nothing; once the stream fails, the report is told to stop.
TEST(Output, PiecesOfOneBlockShareOneSeparator)
{
    std::ostringstream stream;
    // Shared by every block below, as one flag is across folders: once a block writes, later
    // blocks start with the separator.
    bool printedBlock = false;
    int pauses = 0;
    const auto block = [&](std::size_t lines) {
        // The callback counts the blocks that took the progress line away.
        Output out(stream, "--\n", printedBlock, [&] { ++pauses; });
        for (std::size_t i = 0; i < lines; ++i) {
            out.text() += std::string(99, 'x') + "\n";
            // spill may write out what text() holds so far, and is true while the stream keeps up.
            EXPECT_TRUE(out.spill());
        }
        EXPECT_TRUE(out.finish());
    };
    block(2000); // about three pieces
    // A block of no lines writes nothing: no separator and no pause.
    block(0);
    block(1);
    const std::string written = stream.str();
    // 2000 lines of 100 bytes, the 3-byte separator, then one more line: 200000 + 3 + 100.
    EXPECT_EQ(written.size(), 2001 * 100 + 3);
    // The separator comes only before the third block, right after the first block's 200000 bytes:
    // the first had nothing before it and the second wrote nothing.
    EXPECT_EQ(written.find("--"), 2000 * 100u);
    // No second separator, so the pieces of the 2000-line block were written with none between
    // them.
    EXPECT_EQ(written.find("--", 2000 * 100 + 1), std::string::npos);
    EXPECT_EQ(pauses, 2) << "only blocks that write take the progress line away";

    std::ostringstream broken;
    // badbit makes each write fail, so spill must give false well before 2000 lines.
    broken.setstate(std::ios::badbit);
    Output out(broken, "", printedBlock, [] {});
    bool going = true;
    for (int i = 0; i < 2000 && going; ++i) {
        out.text() += std::string(99, 'x') + "\n";
        going = out.spill();
    }
    EXPECT_FALSE(going);
    // finish reports the failure as well.
    EXPECT_FALSE(out.finish());
}

TEST(Reports, EveryStatusHasItsReason)
{
    // The system's text for EACCES, which the reasons carrying an errno end with.
    const std::string denied = std::strerror(EACCES);
    struct Case
    {
        RowStatus status;
        int error;
        std::string newName;
        std::string reason;
        std::string leftOver{};
    };
    // Rules these show: Renamed has no reason; LeavesFolder drops the name when the new name is
    // empty; Gone leaves out ENOENT's text; among these only Unreadable, Refused and
    // LeftUnderTwoNames add the errno's text; only LeftUnderTwoNames quotes leftOver; a newline in
    // the name comes back as a fixed three-byte sequence.
    const Case cases[] = {
        {.status = RowStatus::Renamed, .error = 0, .newName = "a.mp3", .reason = ""},
        {.status = RowStatus::AlreadyNamed, .error = 0, .newName = "a.mp3", .reason = "it is named so already"},
        {.status = RowStatus::NameTaken, .error = 0, .newName = "a.mp3", .reason = "the name 'a.mp3' is taken"},
        {.status = RowStatus::NameTakenByEarlierRow,
         .error = 0,
         .newName = "a.mp3",
         .reason = "an earlier file takes the name 'a.mp3' first"},
        {.status = RowStatus::LeavesFolder,
         .error = 0,
         .newName = "a/b.mp3",
         .reason = "the name 'a/b.mp3' would leave the folder"},
        {.status = RowStatus::LeavesFolder, .error = 0, .newName = "", .reason = "its new name would leave the folder"},
        {.status = RowStatus::NoTag, .error = 0, .newName = "", .reason = "the file has no tag"},
        {.status = RowStatus::NoTitle, .error = 0, .newName = "", .reason = "the tag holds no title"},
        {.status = RowStatus::NotText,
         .error = 0,
         .newName = "",
         .reason = "the title is not text (an undefined character or a control character)"},
        {.status = RowStatus::OnlyId3v2Title,
         .error = 0,
         .newName = "",
         .reason = "the file has no ID3v1 tag; its ID3v2 tag has a title, which --id3v2 reads"},
        {.status = RowStatus::Unreadable,
         .error = EACCES,
         .newName = "",
         .reason = "the file cannot be read: " + denied},
        {.status = RowStatus::Gone, .error = ENOENT, .newName = "", .reason = "the file is gone"},
        {.status = RowStatus::Refused,
         .error = EACCES,
         .newName = "a.mp3",
         .reason = "the file system refused the name 'a.mp3': " + denied},
        {.status = RowStatus::LeftUnderTwoNames,
         .error = EACCES,
         .newName = "a.mp3",
         .reason = "it has its new name 'a.mp3' and still '.kelvaro-1-m0': the move could not be finished (" + denied +
                   "); the next run finishes it",
         .leftOver = ".kelvaro-1-m0"},
        {.status = RowStatus::Changed,
         .error = 0,
         .newName = "a.mp3",
         .reason = "it changed since the preview showed 'a.mp3'"},
        {.status = RowStatus::NameTaken,
         .error = 0,
         .newName = "a\nb.mp3",
         .reason = "the name 'a\xEF\xBF\xBD"
                   "b.mp3' is taken"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(reasonFor(c.status, c.error, c.newName, c.leftOver), c.reason);
    }
}

TEST(Reports, PreviewGivesEachRowThatWouldNotBeRenamedItsReason)
{
    // The preview column holds kPreviewFailed for a row that would fail and kPreviewOutOfScope for
    // one out of scope; the JSON rows below show each as written.
    const std::string failed(kPreviewFailed);
    const std::string none(kPreviewOutOfScope);
    struct Case
    {
        const char *label;
        FolderResult result;
        bool several;
        std::string err; // text only: JSON carries the reason in the row
        std::string json;
    };
    // Each RowFact gives whether the row is in scope, its status and its errno: row 3 is out of
    // scope, so its NoTag is not told; row 1 would be renamed and has no reason; row 5's
    // AlreadyNamed takes "would keep its name".
    const Case cases[] = {
        {.label = "in table order; none for a row renamed or out of scope",
         .result = withFacts(previewed({{"1.mp3", "晴天.mp3"},
                                        {"2.mp3", failed},
                                        {"3.mp3", none},
                                        {"4.mp3", "晴天.mp3"},
                                        {"5.mp3", "5.mp3"},
                                        {"6.mp3", failed},
                                        {"7.mp3", failed},
                                        {"8.mp3", "1.mp3"}}),
                             {{true, RowStatus::Renamed, 0},
                              {true, RowStatus::NoTag, 0},
                              {false, RowStatus::NoTag, 0},
                              {true, RowStatus::NameTakenByEarlierRow, 0},
                              {true, RowStatus::AlreadyNamed, 0},
                              {true, RowStatus::LeavesFolder, 0},
                              {true, RowStatus::Unreadable, EIO},
                              {true, RowStatus::NameTaken, 0}}),
         .several = false,
         .err = "kelvaro-cli: '2.mp3' would not be renamed: the file has no tag\n"
                "kelvaro-cli: '4.mp3' would not be renamed: an earlier file takes the name '晴天.mp3' first\n"
                "kelvaro-cli: '5.mp3' would keep its name: it is named so already\n"
                "kelvaro-cli: '6.mp3' would not be renamed: its new name would leave the folder\n"
                "kelvaro-cli: '7.mp3' would not be renamed: the file cannot be read: " +
                std::string(std::strerror(EIO)) +
                "\n"
                "kelvaro-cli: '8.mp3' would not be renamed: the name '1.mp3' is taken\n",
         .json = R"({"name":"1.mp3","preview":"晴天.mp3"})"
                 "\n"
                 R"({"name":"2.mp3","preview":"转换失败","reason":"the file has no tag"})"
                 "\n"
                 R"({"name":"3.mp3","preview":" "})"
                 "\n"
                 R"({"name":"4.mp3","preview":"晴天.mp3","reason":"an earlier file takes the name '晴天.mp3' first"})"
                 "\n"
                 R"({"name":"5.mp3","preview":"5.mp3","reason":"it is named so already"})"
                 "\n"
                 R"({"name":"6.mp3","preview":"转换失败","reason":"its new name would leave the folder"})"
                 "\n"
                 R"({"name":"7.mp3","preview":"转换失败","reason":"the file cannot be read: )" +
                 std::string(std::strerror(EIO)) +
                 R"("})"
                 "\n"
                 R"({"name":"8.mp3","preview":"1.mp3","reason":"the name '1.mp3' is taken"})"
                 "\n"},
        {.label = "several folders: each file named by its path, each row under its folder",
         .result = withFacts(previewed({{"c.mp3", failed}}), {{true, RowStatus::NoTitle, 0}}),
         .several = true,
         .err = "kelvaro-cli: '/music/a/c.mp3' would not be renamed: the tag holds no title\n",
         .json = R"({"folder":"/music/a","name":"c.mp3","preview":"转换失败","reason":"the tag holds no title"})"
                 "\n"},
        {.label = "a table the preview has not filled in gives no reasons",
         .result = previewed({{"d.mp3", failed}}),
         .several = false,
         .err = "",
         .json = R"({"name":"d.mp3","preview":"转换失败"})"
                 "\n"},
        {.label = "after a pass the closing scan's table gives no reasons",
         .result = withFacts(renamed({{"e.mp3", "e.mp3"}}, 1, {{"e.mp3", "e.mp3", RowStatus::AlreadyNamed, 0}}),
                             {{true, RowStatus::AlreadyNamed, 0}}),
         .several = false,
         .err = "kelvaro-cli: 'e.mp3' keeps its name: it is named so already\n",
         .json = R"({"name":"e.mp3","new_name":"e.mp3","status":"already_named","reason":"it is named so already"})"
                 "\n"
                 R"({"processed":1,"renamed":0})"
                 "\n"
                 R"({"name":"e.mp3","preview":"e.mp3"})"
                 "\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each folder here was named on the command line.
        const Folder folder{"/music/a", true, false, {}};
        const Written text = render(TextReport(c.several, false), folder, c.result);
        const Written json = render(JsonReport(c.several), folder, c.result);
        // Text writes the reasons to standard error, one line per row that has one, in table
        // order.
        EXPECT_EQ(text.err, c.err);
        // JSON puts the reason into the row's object, after the preview.
        EXPECT_EQ(json.out, c.json);
        // A pass names its files on standard error whatever the output; a preview's reasons stand in the rows.
        EXPECT_EQ(json.err, c.result.pass ? c.err : "");
    }
}

// What a preview says of the code page a folder's tags were read in: after the status's reason, or alone for a
// row it would rename; in text on standard error, and in the JSON row's reason.
TEST(Reports, PreviewSaysWhichCodePageItReadTheTagsIn)
{
    const std::string failed(kPreviewFailed);
    const std::string none(kPreviewOutOfScope);
    // The note for tags read as GBK, the setting, while they look like Big5.
    const std::string looks = "the tags look like Big5 (Traditional Chinese) text; --encoding big5 or auto reads them";
    const std::string asBig5 = "read as Big5: the tags look like Big5 (Traditional Chinese) text";
    const std::string asGbk = "read as GBK: the tags do not look like Big5 (Traditional Chinese) text";
    const std::string notText = "the title is not text (an undefined character or a control character)";
    const Rows rows = {{"1.mp3", "并籩籩.mp3"}, {"2.mp3", failed},  {"3.mp3", none},
                       {"4.mp3", failed},       {"5.mp3", "5.mp3"}, {"6.mp3", "06.mp3"}};
    // Row 6 would be renamed, but numberAlone holds NotText; the case of auto read as GBK names
    // the code page for it as for a title that is not text.
    RowFact numberAlone{true, RowStatus::Renamed, 0};
    numberAlone.numberAlone = RowStatus::NotText;
    const std::vector<RowFact> facts = {{true, RowStatus::Renamed, 0},      {true, RowStatus::NoTag, 0},
                                        {false, RowStatus::Renamed, 0},     {true, RowStatus::NotText, 0},
                                        {true, RowStatus::AlreadyNamed, 0}, numberAlone};
    // What text writes for one row; the same reason goes into the JSON row.
    struct Line
    {
        std::string verb; // empty: no line
        std::string reason;
    };
    const Line noTag{"would not be renamed", "the file has no tag"};
    const Line brokenTitle{"would not be renamed", notText};
    const Line named{"would keep its name", "it is named so already"};
    const struct
    {
        const char *label;
        FolderReading reading;
        std::vector<Line> lines; // one per row
    } cases[] = {
        {"gbk, the folder looks like Big5: every row in scope says so",
         {.setting = TagEncoding::Gbk, .readAs = CodePage::Gbk, .looksBig5 = true},
         {{"would be renamed", looks},
          {noTag.verb, noTag.reason + "; " + looks},
          {},
          {brokenTitle.verb, notText + "; " + looks},
          {named.verb, named.reason + "; " + looks},
          {"would be renamed", looks}}},
        {"gbk, a GBK folder: the reasons alone",
         {.setting = TagEncoding::Gbk, .readAs = CodePage::Gbk, .looksBig5 = false},
         {{}, noTag, {}, brokenTitle, named, {}}},
        {"auto, read as Big5: every row in scope says so",
         {.setting = TagEncoding::Auto, .readAs = CodePage::Big5, .looksBig5 = true},
         {{"would be renamed", asBig5},
          {noTag.verb, noTag.reason + "; " + asBig5},
          {},
          {brokenTitle.verb, notText + "; " + asBig5},
          {named.verb, named.reason + "; " + asBig5},
          {"would be renamed", asBig5}}},
        {"auto, read as GBK: only the titles that are not text, also one behind a number alone",
         {.setting = TagEncoding::Auto, .readAs = CodePage::Gbk, .looksBig5 = false},
         {{}, noTag, {}, {brokenTitle.verb, notText + "; " + asGbk}, named, {"would be renamed", asGbk}}},
        {"big5: nothing to say of the code page the user chose",
         {.setting = TagEncoding::Big5, .readAs = CodePage::Big5, .looksBig5 = false},
         {{}, noTag, {}, brokenTitle, named, {}}},
    };
    // When the code page is named: with gbk set on Big5-looking tags, or auto read as Big5, each
    // row in scope gets the note, after its reason or alone; auto read as GBK notes only titles
    // that are not text, row 4 by its status and row 6 by numberAlone; a chosen big5, or gbk on
    // GBK-looking tags, adds nothing. Row 3, out of scope, never gets a line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh result for each case, as the reading is written into its session.
        FolderResult result = withFacts(previewed(rows), facts);
        result.session->table.reading = c.reading;
        const Folder folder{"/music/a", true, false, {}};
        std::string err;
        std::string json;
        // Builds the expected text and JSON from the Lines: a row with no verb gets no line on
        // standard error and no reason key in JSON.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Line &line = c.lines[i];
            if (!line.verb.empty())
                err += "kelvaro-cli: '" + rows[i].first + "' " + line.verb + ": " + line.reason + "\n";
            json += R"({"name":")" + rows[i].first + R"(","preview":")" + rows[i].second + "\"" +
                    (line.verb.empty() ? "" : R"(,"reason":")" + line.reason + "\"") + "}\n";
        }
        const Written text = render(TextReport(false, false), folder, result);
        const Written asJson = render(JsonReport(false), folder, result);
        EXPECT_EQ(text.err, err);
        EXPECT_EQ(asJson.out, json);
        // A JSON preview writes nothing to standard error; its notes live in the rows.
        EXPECT_EQ(asJson.err, "");
    }
}
