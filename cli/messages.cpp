// SPDX-License-Identifier: MIT
#include "cli/messages.h"

#include "cli/folderjob.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "cli/text.h"
#include "engine/batch.h"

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
    case engine::RowStatus::NameTaken:
        return message(file + " not renamed: the name " + target + " is taken");
    case engine::RowStatus::LeavesFolder:
        return message(file + " not renamed: the name " + target + " would leave the folder");
    case engine::RowStatus::NoTitle:
        return message(file + " not renamed: no title, or the file could not be read");
    case engine::RowStatus::Gone:
        return message(file + " not renamed: the file is gone");
    case engine::RowStatus::Refused:
        return message(file + " not renamed to " + target + ": " + errorText(row.error));
    case engine::RowStatus::LeftUnderTwoNames:
        return message(file + " is left under two names, also as " + target +
                       ": the move could neither be finished nor undone (" + errorText(row.error) + ")");
    }
    return {};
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
    if (result.listing == engine::ScanStatus::FolderUnreadable)
        return message("cannot read the folder " + inQuotes(folder.path));
    std::string text;
    if (result.listing == engine::ScanStatus::Incomplete)
        text += message("the listing of " + inQuotes(folder.path) +
                        " failed part-way; only the files listed before are shown");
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
            text += rowReason(inQuotes(severalFolders ? joinPath(folder.path, row.oldName) : row.oldName), row);
    return text;
}

} // namespace kelvaro::cli
