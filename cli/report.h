// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_REPORT_H
#define KELVARO_CLI_REPORT_H

#include "cli/folderjob.h"

#include <string>
#include <string_view>

namespace kelvaro::cli {

struct Folder;

// What one folder adds to standard output and to standard error.
struct Written
{
    std::string out;
    std::string err;
};

// How the results of a run are written: as text for a person or as JSON for a program.
class Report
{
public:
    virtual ~Report() = default;

    // Whether the preview is shown before the question: output for a program is not read before the answer.
    virtual bool previewsBeforeQuestion() const = 0;
    // One folder's result as it is to be written. Called on the worker threads, several at once.
    virtual Written render(const Folder &folder, const FolderResult &result) const = 0;
    // Written to standard output between the output of two folders.
    virtual std::string_view separator() const = 0;
};

// Most folders of a music library hold albums, not songs: a run over many folders shows only those with songs.
inline bool leftOut(const FolderResult &result, bool severalFolders)
{
    if (result.undoPlan || result.undone)
        return severalFolders && !result.undone && result.undoPlan->moves.empty();
    return severalFolders && result.session->table.rowCount() == 0 && (!result.pass || result.pass->processed == 0);
}

} // namespace kelvaro::cli

#endif
