// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_REPORT_H
#define KELVARO_CLI_REPORT_H

#include "cli/folderjob.h"

#include <string>
#include <string_view>

namespace kelvaro::cli {

struct Folder;
class Output;

// How the results of a run are written: as text for a person or as JSON for a program.
class Report
{
public:
    virtual ~Report() = default;

    // Whether the preview is shown before the question: output for a program is not read before the answer.
    virtual bool previewsBeforeQuestion() const = 0;
    // Whether the folder's table is shown after a pass, with the names its files would get now.
    virtual bool needsClosingTable() const = 0;
    // What one folder adds to standard error, and then to standard output. Called on one thread, in folder
    // order: each folder's lines are made as they are written.
    virtual void messages(const Folder &folder, const FolderResult &result, Output &err) const = 0;
    virtual void output(const Folder &folder, const FolderResult &result, Output &out) const = 0;
    // Written to standard output between the output of two folders.
    virtual std::string_view separator() const = 0;
};

// Whether a report writes the folder on standard output: a table, a pass or an undo to show. Most folders of
// a music library hold albums, not songs: a run over many folders shows only those with songs.
inline bool shownOnOutput(const FolderResult &result, bool severalFolders)
{
    switch (result.kind) {
    case FolderResult::Kind::Listing:
        return false;
    case FolderResult::Kind::UndoPlan:
        return result.undoPlan->state == engine::UndoPlan::State::Ready &&
               !(severalFolders && result.undoPlan->moves.empty());
    case FolderResult::Kind::Undo:
        return true;
    case FolderResult::Kind::Preview:
    case FolderResult::Kind::Pass:
        break;
    }
    return !(severalFolders && result.session->table.rowCount() == 0 && (!result.pass || result.pass->processed == 0));
}

} // namespace kelvaro::cli

#endif
