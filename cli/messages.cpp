// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include "cli/folderjob.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "cli/text.h"
#include "engine/paths.h"
#include "engine/renamepass.h"

#include <cerrno>
#include <cstring>

namespace kelvaro::cli {

namespace {

std::string errorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string rowReason(const std::string &file, const engine::RowOutcome &row)
{
    const std::string target = inQuotes(row.newName);
    switch (row.status) {
    case engine::RowStatus::Renamed:
        break;
    case engine::RowStatus::AlreadyNamed:
        return message(file + " keeps its name: it is named so already");
    case engine::RowStatus::NameTaken:
    case engine::RowStatus::NameTakenByEarlierRow:
        return message(file + " not renamed: the name " + target + " is taken");
    case engine::RowStatus::LeavesFolder:
        return message(file + " not renamed: the name " + target + " would leave the folder");
    case engine::RowStatus::NoTag:
        return message(file + " not renamed: the file has no tag");
    case engine::RowStatus::NoTitle:
        return message(file + " not renamed: the tag holds no title");
    case engine::RowStatus::NotText:
        return message(file + " not renamed: the title is not text (an undefined character or a control character)");
    case engine::RowStatus::Unreadable:
        return message(file + " not renamed: the file cannot be read: " + errorText(row.error));
    case engine::RowStatus::Gone:
        return message(file + " not renamed: the file is gone");
    case engine::RowStatus::Changed:
        return message(file + " not renamed: it changed since the preview showed " + target);
    case engine::RowStatus::Refused:
        return message(file + " not renamed to " + target + ": " + errorText(row.error));
    case engine::RowStatus::LeftUnderTwoNames:
        return message(file + " has its new name " + target + " but is also left as " + inQuotes(row.leftOver) +
                       ": the move could not be finished (" + errorText(row.error) + "); the next run finishes it");
    }
    return {};
}

// Why a folder could not be read: the system's own reason, or that it is not the folder the run found.
std::string folderError(int error)
{
    if (error == ESTALE)
        return "it was moved or replaced while the run went on";
    return errorText(error);
}

} // namespace

std::string inQuotes(std::string_view raw)
{
    return "'" + shown(raw).text + "'";
}

std::string message(std::string_view text)
{
    return std::string(kProgram) + ": " + std::string(text) + "\n";
}

std::string usageMessage(const UsageProblem &problem)
{
    if (!problem.pointsToHelp)
        return message(problem.reason);
    return message(problem.reason + " (see " + std::string(kProgram) + " --help)");
}

std::string listingMessages(const Folder &folder, const FolderResult &result)
{
    if (!result.listing)
        return {};
    if (result.listing->status == engine::ScanStatus::FolderUnreadable)
        return message("cannot read the folder " + inQuotes(folder.path) + ": " + folderError(result.listing->error));
    std::string text;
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

std::string rowReasons(const Folder &folder, const engine::RenameOutcome &pass, bool severalFolders)
{
    std::string text;
    for (const engine::RowOutcome &row : pass.rows)
        if (row.status != engine::RowStatus::Renamed)
            text += rowReason(inQuotes(severalFolders ? engine::joinPath(folder.path, row.oldName) : row.oldName), row);
    return text;
}

} // namespace kelvaro::cli
