// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include "cli/folderjob.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/text.h"
#include "engine/paths.h"
#include "engine/preview.h"
#include "engine/renamepass.h"
#include "engine/session.h"
#include "engine/syserror.h"
#include "engine/undo.h"

#include <cerrno>

namespace kelvaro::cli {

namespace {

// Every system error in these lines goes through here, so an errno is worded the same way in all
// of them; folderError adds its own wording for one case first.
std::string errorText(int error)
{
    return engine::systemErrorText(error);
}

// What the line says of the file before the reason; a preview speaks of what the pass would do.
std::string_view verbFor(engine::RowStatus status, bool preview)
{
    // A preview tells a row it renames only what it read the row's tags in.
    if (status == engine::RowStatus::Renamed)
        return "would be renamed";
    if (status == engine::RowStatus::AlreadyNamed)
        return preview ? "would keep its name" : "keeps its name";
    if (status == engine::RowStatus::LeftUnderTwoNames)
        return "is left under two names";
    // Every status not matched above falls to the plain refusal wording, the past form after a
    // pass and the conditional form in a preview.
    return preview ? "would not be renamed" : "not renamed";
}

// Builds one whole line of standard error, such as "kelvaro-cli: 'a.mp3' not renamed: the file has
// no tag", with the program name and the newline added by message().
std::string reasonLine(std::string_view file, engine::RowStatus status, const std::string &reason, bool preview)
{
    return message(std::string(file) + " " + std::string(verbFor(status, preview)) + ": " + reason);
}

// The name the preview shows for a row, when it shows one.
std::string_view previewedName(const engine::FileTable &table, std::size_t row)
{
    // A row whose preview could not be worked out holds kPreviewFailed instead of a name; it
    // becomes an empty view, so reasonFor words its reason without a target, as its LeavesFolder
    // case does.
    const std::string_view name = table.List2[row];
    return name == engine::kPreviewFailed ? std::string_view() : name;
}

// Which code page a row's tags were read in and why, where a user may want to know or to change it.
std::string_view noteText(engine::ReadingNote note)
{
    // None has nothing to say and breaks to the empty view after the switch, which previewReason
    // takes as no note at all.
    switch (note) {
    case engine::ReadingNote::None:
        break;
    case engine::ReadingNote::LooksBig5:
        return "the tags look like Big5 (Traditional Chinese) text; --encoding big5 or auto reads them";
    case engine::ReadingNote::ReadAsBig5:
        return "read as Big5: the tags look like Big5 (Traditional Chinese) text";
    case engine::ReadingNote::ReadAsGbk:
        return "read as GBK: the tags do not look like Big5 (Traditional Chinese) text";
    }
    return {};
}

std::string fileOf(const Folder &folder, const std::string &name, bool severalFolders)
{
    // With one folder the bare name is enough; with several the name is joined to the folder's
    // path so that lines of different folders can be told apart.
    return inQuotes(severalFolders ? engine::joinPath(folder.path, name) : name);
}

// Why a folder could not be read: the system's own reason, or that it is not the folder the run found.
std::string folderError(int error)
{
    // ESTALE is worded as the folder having been moved or replaced, rather than with the system's
    // own text for that error.
    if (error == ESTALE)
        return "it was moved or replaced while the run went on";
    return errorText(error);
}

// "rename 1234", as the lock file names its holder: "a rename (process 1234)".
std::string holderOf(const std::string &holder)
{
    const std::size_t space = holder.find(' ');
    // Without a space the holder text cannot be split into a kind and a process, so only a generic
    // holder is named.
    if (space == std::string::npos)
        return "another rename or undo";
    // Any first word other than "undo" is told as a rename: "undo 77" gives "an undo (process 77)"
    // and "rename 12" gives "a rename (process 12)".
    const std::string what = holder.substr(0, space) == "undo" ? "an undo" : "a rename";
    return what + " (process " + holder.substr(space + 1) + ")";
}

// What the user must know of an undo before saying yes.
std::string readyUndoMessages(const Folder &folder, const engine::UndoPlan &plan)
{
    const std::string where = inQuotes(folder.path);
    // The checks below are independent, so a ready plan can give several lines or none; an empty
    // string tells the caller there is nothing to warn of.
    std::string text;
    if (plan.cutShort)
        text +=
            message("the journal of the last rename in " + where + " (" + inQuotes(plan.journalPath) +
                    ") was cut short: only the " + std::to_string(plan.moves.size()) + " moves it holds can be undone");
    if (plan.again)
        text += message("an earlier undo left " + std::to_string(plan.moves.size()) + " files of the last rename in " +
                        where + " where they were; they are tried again");
    // An empty passFolder says nothing; a recorded one is told only when it differs from the
    // folder's present path.
    if (!plan.passFolder.empty() && plan.passFolder != folder.path)
        text += message("the last rename in " + where + " was made when the folder was " + inQuotes(plan.passFolder));
    return text;
}

} // namespace

std::string undoQuestion(std::int64_t files)
{
    return "要把上次改名的" + std::to_string(files) + "个文件改回原来的名字吗？";
}

std::string passSummary(std::int64_t processed, std::int64_t renamed, bool stopped)
{
    return std::string(stopped ? "改名中途停止，共" : "改名完成，共") + std::to_string(processed) +
           "个文件，成功转换了" + std::to_string(renamed) + "文件";
}

std::string undoSummary(std::int64_t files, std::int64_t restored, bool stopped)
{
    return std::string(stopped ? "撤销中途停止，共" : "撤销完成，共") + std::to_string(files) + "个文件，改回了" +
           std::to_string(restored) + "个文件";
}

std::string inQuotes(std::string_view raw)
{
    // Only the text of shown() is used, always between single quotes, so every name and argument
    // in the messages is quoted the same way.
    return "'" + shown(raw).text + "'";
}

std::string message(std::string_view text)
{
    // Every line carries its own newline, so callers append lines one after another without
    // separators; for example "kelvaro-cli: no folder given\n".
    return std::string(kProgram) + ": " + std::string(text) + "\n";
}

std::string usageMessage(const UsageProblem &problem)
{
    // crossCheck turns the hint off for the problem of standard input not being a terminal, whose
    // remedy the reason already states.
    if (!problem.pointsToHelp)
        return message(problem.reason);
    return message(problem.reason + " (see " + std::string(kProgram) + " --help)");
}

std::string listingMessages(const Folder &folder, const FolderResult &result)
{
    // A result without a listing has nothing to report here.
    if (!result.listing)
        return {};
    // An unreadable folder gives this single line and returns before the other checks.
    if (result.listing->status == engine::ScanStatus::FolderUnreadable)
        return message("cannot read the folder " + inQuotes(folder.path) + ": " + folderError(result.listing->error));
    std::string text;
    // The remaining three checks stack: a partial listing, incomplete subfolders and an unmatched
    // name can each add a line.
    if (result.listing->status == engine::ScanStatus::Incomplete)
        text += message("the listing of " + inQuotes(folder.path) + " failed part-way (" +
                        folderError(result.listing->error) + "); only the files listed before are shown");
    if (result.subfoldersIncomplete)
        text += message("could not list every folder inside " + inQuotes(folder.path));
    if (result.unmatchedName)
        text += message("no MP3 file named " + inQuotes(*result.unmatchedName) + " in " + inQuotes(folder.path));
    return text;
}

std::string noMp3Files(const Folder &folder)
{
    return message("no MP3 files in " + inQuotes(folder.path));
}

std::string reasonFor(engine::RowStatus status, int error, std::string_view newName, std::string_view leftOver)
{
    // The quoted target is built once, before the switch; statuses whose wording names no new name
    // leave it unused.
    const std::string target = inQuotes(newName);
    switch (status) {
    // Renamed has no reason: it breaks to the empty return at the end, which callers read as
    // nothing to tell.
    case engine::RowStatus::Renamed:
        break;
    case engine::RowStatus::AlreadyNamed:
        return "it is named so already";
    case engine::RowStatus::NameTaken:
        return "the name " + target + " is taken";
    case engine::RowStatus::NameTakenByEarlierRow:
        return "an earlier file takes the name " + target + " first";
    case engine::RowStatus::LeavesFolder:
        // The preview shows no name that would leave the folder, so it has none to give.
        if (newName.empty())
            return "its new name would leave the folder";
        return "the name " + target + " would leave the folder";
    case engine::RowStatus::NoTag:
        return "the file has no tag";
    case engine::RowStatus::NoTitle:
        return "the tag holds no title";
    case engine::RowStatus::NotText:
        return "the title is not text (an undefined character or a control character)";
    case engine::RowStatus::OnlyId3v2Title:
        return "the file has no ID3v1 tag; its ID3v2 tag has a title, which --id3v2 reads";
    case engine::RowStatus::Unreadable:
        return "the file cannot be read: " + errorText(error);
    case engine::RowStatus::Gone:
        return "the file is gone";
    case engine::RowStatus::Changed:
        return "it changed since the preview showed " + target;
    case engine::RowStatus::Refused:
        return "the file system refused the name " + target + ": " + errorText(error);
    case engine::RowStatus::LeftUnderTwoNames:
        // newName is the name the file has now and leftOver the second name still in place; both
        // are quoted, and the system's reason goes in brackets.
        return "it has its new name " + target + " and still " + inQuotes(leftOver) +
               ": the move could not be finished (" + errorText(error) + "); the next run finishes it";
    }
    return {};
}

std::string_view statusCode(engine::RowStatus status)
{
    switch (status) {
    case engine::RowStatus::Renamed:
        // Renamed, and any value outside the listed enumerators, reaches the final return and
        // reads "renamed".
        break;
    case engine::RowStatus::AlreadyNamed:
        return "already_named";
    case engine::RowStatus::NameTaken:
        return "name_taken";
    case engine::RowStatus::NameTakenByEarlierRow:
        return "name_taken_by_earlier_file";
    case engine::RowStatus::LeavesFolder:
        return "leaves_folder";
    case engine::RowStatus::NoTag:
        return "no_tag";
    case engine::RowStatus::NoTitle:
        return "no_title";
    case engine::RowStatus::NotText:
        return "not_text";
    case engine::RowStatus::OnlyId3v2Title:
        return "only_id3v2_title";
    case engine::RowStatus::Unreadable:
        return "unreadable";
    case engine::RowStatus::Gone:
        return "gone";
    case engine::RowStatus::Refused:
        return "refused";
    case engine::RowStatus::LeftUnderTwoNames:
        return "left_under_two_names";
    case engine::RowStatus::Changed:
        return "changed";
    }
    return "renamed";
}

std::string_view undoStatusCode(engine::UndoStatus status)
{
    switch (status) {
    case engine::UndoStatus::Restored:
        // As in statusCode, Restored and any unlisted value reach the final return and read
        // "restored".
        break;
    case engine::UndoStatus::AlreadyBack:
        return "already_back";
    case engine::UndoStatus::Changed:
        return "changed";
    case engine::UndoStatus::OldNameTaken:
        return "old_name_taken";
    case engine::UndoStatus::Refused:
        return "refused";
    case engine::UndoStatus::LeftUnderTwoNames:
        return "left_under_two_names";
    }
    return "restored";
}

std::string undoReasonFor(const engine::UndoRow &row)
{
    switch (row.status) {
    // Restored and AlreadyBack both leave the file under its old name, so neither gives a reason
    // and undoRowReasons skips both.
    case engine::UndoStatus::Restored:
    case engine::UndoStatus::AlreadyBack:
        break;
    case engine::UndoStatus::Changed:
        return "the file under that name changed or is gone since";
    case engine::UndoStatus::OldNameTaken:
        return "its old name " + inQuotes(row.oldName) + " is taken";
    case engine::UndoStatus::Refused:
        return "the file system refused the name " + inQuotes(row.oldName) + ": " + errorText(row.error);
    case engine::UndoStatus::LeftUnderTwoNames:
        return "it has its old name " + inQuotes(row.oldName) + " and still " + inQuotes(row.leftOver) +
               ": the move could not be finished (" + errorText(row.error) + "); undo again to finish it";
    }
    return {};
}

void undoRowReasons(const Folder &folder, const engine::UndoOutcome &undone, bool severalFolders, Output &err)
{
    // Only rows with a reason are told, in the order of undone.rows; each line is spilled at once,
    // and the loop ends at the first spill that fails.
    for (const engine::UndoRow &row : undone.rows)
        if (std::string reason = undoReasonFor(row); !reason.empty()) {
            // The file is named by newName because that is the name it still has after the undo
            // left it in place.
            err.text() += message(fileOf(folder, row.newName, severalFolders) + " not moved back: " + reason);
            if (!err.spill())
                return;
        }
}

std::string storeMessage(const Folder &folder, const engine::StoreProblem &problem, std::string_view nothing)
{
    const std::string store = inQuotes(problem.path);
    std::string why;
    switch (problem.kind) {
    case engine::StoreProblem::Kind::None:
        return {};
    // Busy returns early with a line of its own shape: the folder, the holder, then `nothing`,
    // without the trailing " in" folder part the other kinds get.
    case engine::StoreProblem::Kind::Busy:
        return message(inQuotes(folder.path) + " is busy: " + holderOf(problem.holder) + " is running there; " +
                       std::string(nothing));
    case engine::StoreProblem::Kind::Failed:
        why = "cannot use the journal store " + store + ": " + errorText(problem.error);
        break;
    case engine::StoreProblem::Kind::NotAFolder:
        why = "the journal store " + store + " is not a folder of its own (it is a link, or no folder)";
        break;
    case engine::StoreProblem::Kind::NotTheUsers:
        why = "the journal store " + store + " belongs to another user";
        break;
    case engine::StoreProblem::Kind::OpenToOthers:
        why = "the journal store " + store + " can be written by other users (chmod go-w mends it)";
        break;
    case engine::StoreProblem::Kind::NotAJournal:
        why = store + " is named like a journal but is no file of yours";
        break;
    }
    // For example, NotTheUsers with "nothing renamed" gives "kelvaro-cli: the journal store 'S'
    // belongs to another user; nothing renamed in 'F'".
    return message(why + "; " + std::string(nothing) + " in " + inQuotes(folder.path));
}

std::string undoPlanMessage(const Folder &folder, const engine::UndoPlan &plan)
{
    const std::string where = inQuotes(folder.path);
    // Built once for the cases that name the journal; Ready, Nothing and the store problems do not
    // use it.
    const std::string journal = "the journal of the last rename in " + where + " (" + inQuotes(plan.journalPath) + ")";
    switch (plan.state) {
    case engine::UndoPlan::State::Ready:
        return readyUndoMessages(folder, plan);
    case engine::UndoPlan::State::FolderUnreadable: // told with the folder's listing
        return {};
    case engine::UndoPlan::State::Nothing:
        // In a tree most folders were never renamed: only a FOLDER of the command line is told.
        return folder.given ? message("no rename to undo in " + where) : std::string();
    case engine::UndoPlan::State::Busy:
    case engine::UndoPlan::State::StoreRefused:
        return storeMessage(folder, plan.store, "nothing undone");
    case engine::UndoPlan::State::Unreadable:
        return message("cannot read " + journal + ": " + errorText(plan.error));
    case engine::UndoPlan::State::OtherFolder:
        return message(journal + " was written for another folder, " + inQuotes(plan.passFolder) +
                       ", that had this one's place on the disk; nothing undone");
    case engine::UndoPlan::State::Damaged:
        break;
    }
    std::string why = "it is damaged at line " + std::to_string(plan.badLine);
    if (plan.badLine <= 3)
        why = "it is damaged at its header";
    if (plan.fault == engine::JournalFault::Newer)
        why = "a newer kelvaro wrote it";
    else if (plan.fault == engine::JournalFault::BadName)
        why = "line " + std::to_string(plan.badLine) + " holds a name that is no plain file name of the folder";
    return message(journal + " cannot be trusted: " + why + "; nothing undone");
}

std::string strayMessages(const Folder &folder, const engine::FileTable &table, bool severalFolders)
{
    std::string text;
    // Each stray name in the table gets its own line, named by path when several folders run.
    for (const std::string &name : table.strays)
        text += message(fileOf(folder, name, severalFolders) +
                        " is a name a rename cut short left behind; the file may be one of yours: look at it");
    return text;
}

std::string recoveredMessages(const Folder &folder, const engine::RecoveryOutcome &recovered, bool severalFolders)
{
    std::string text;
    for (const engine::Recovered &done : recovered.finished) {
        // For a move being undone the file travels from `to` back to `from`, so the two are
        // swapped before wording and the verb says it was being renamed back.
        const std::string &from = done.undo ? done.to : done.from;
        const std::string &to = done.undo ? done.from : done.to;
        const std::string what = done.undo ? " was being renamed back to " : " was renamed to ";
        // A TwoNames mark means the move is not finished: the line names the file by its
        // destination and quotes the second name still left.
        if (done.mark == engine::MoveMark::TwoNames)
            text += message(fileOf(folder, to, severalFolders) + " still has a second name, " +
                            inQuotes(done.leftOver) + ", that a run cut short left; the next run tries again");
        else
            text += message(fileOf(folder, from, severalFolders) + what + inQuotes(to) +
                            " by a run cut short; that is finished now");
    }
    // A journal error is told once, after every recovered move.
    if (recovered.journalError != 0)
        text += message("cannot write the journal of an earlier run in " + inQuotes(folder.path) + ": " +
                        errorText(recovered.journalError) + "; the next run tries again");
    return text;
}

std::string previewReason(const engine::FileTable &table, std::size_t row)
{
    // A row past the end of facts, or one out of scope, gives an empty reason; previewReasons
    // reads facts[row].status only after a non-empty reason, so it never reads past facts.
    if (row >= table.facts.size() || !table.facts[row].inScope)
        return {};
    const engine::RowFact &fact = table.facts[row];
    // leftOver is left at its default, since the names a preview shows never include a second
    // name.
    const std::string reason = reasonFor(fact.status, fact.error, previewedName(table, row));
    const std::string_view note = noteText(engine::readingNote(table, row));
    // The "; " goes in only when both parts have text: a Renamed row with the note "read as GBK:
    // ..." gives the note alone, and a row with no note gives the reason alone.
    if (note.empty() || reason.empty())
        return reason + std::string(note);
    return reason + "; " + std::string(note);
}

void rowReasons(const Folder &folder, const engine::RenameOutcome &pass, bool severalFolders, Output &err)
{
    for (const engine::RowOutcome &row : pass.rows)
        if (row.status != engine::RowStatus::Renamed) {
            err.text() += reasonLine(fileOf(folder, row.oldName, severalFolders), row.status,
                                     reasonFor(row.status, row.error, row.newName, row.leftOver), false);
            if (!err.spill())
                return;
        }
}

void previewReasons(const Folder &folder, const engine::FileTable &table, bool severalFolders, Output &err)
{
    for (std::size_t row = 0; row < table.List1.size(); ++row)
        if (const std::string reason = previewReason(table, row); !reason.empty()) {
            err.text() +=
                reasonLine(fileOf(folder, table.List1[row], severalFolders), table.facts[row].status, reason, true);
            if (!err.spill())
                return;
        }
}

void outcomeMessages(const Folder &folder, const FolderResult &result, bool severalFolders, Output &err)
{
    // The order of these blocks is the order of the lines on standard error: the pass's journal
    // problems, its recovered moves and its rows, then strays, a refused rename, the undo plan,
    // and the undo's rows.
    if (result.pass) {
        if (result.pass->journalError != 0)
            err.text() += message("cannot write the journal of " + inQuotes(folder.path) + ": " +
                                  errorText(result.pass->journalError) + "; no file was renamed from there on");
        if (result.pass->journalCloseError != 0)
            err.text() += message("cannot close the journal of " + inQuotes(folder.path) + ": " +
                                  errorText(result.pass->journalCloseError) + "; the next rename there closes it");
        err.text() += recoveredMessages(folder, result.pass->recovered, severalFolders);
        rowReasons(folder, *result.pass, severalFolders, err);
    }
    if (result.session)
        err.text() += strayMessages(folder, result.session->table, severalFolders);
    // The refused rename's store problem is worded with "nothing renamed", as the undo plan's is
    // with "nothing undone".
    if (result.renameRefused())
        err.text() += storeMessage(folder, result.renamePlan->store, "nothing renamed");
    if (result.undoPlan) {
        // Moves an earlier run left cut short are told before what the plan says of the undo
        // itself.
        err.text() += recoveredMessages(folder, result.undoPlan->recovered, severalFolders);
        err.text() += undoPlanMessage(folder, *result.undoPlan);
    }
    if (result.undone) {
        // The undo's journal error comes before its rows, matching the order of the pass block
        // above.
        if (result.undone->journalError != 0)
            err.text() += message("cannot write the journal of " + inQuotes(folder.path) + ": " +
                                  errorText(result.undone->journalError) + "; no file was moved back from there on");
        undoRowReasons(folder, *result.undone, severalFolders, err);
    }
}

} // namespace kelvaro::cli
