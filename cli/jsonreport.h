// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_JSONREPORT_H
#define KELVARO_CLI_JSONREPORT_H

#include "cli/report.h"

namespace kelvaro::cli {

// One JSON object per line: the counts of a pass, then a row per file; with several folders every object
// starts with its folder.
class JsonReport final : public Report
{
public:
    explicit JsonReport(bool severalFolders);

    bool previewsBeforeQuestion() const override { return false; }
    Written render(const Folder &folder, const FolderResult &result) const override;
    std::string_view separator() const override { return {}; }

private:
    std::string output(const Folder &folder, const FolderResult &result) const;
    std::string passRows(const Folder &folder, const engine::RenameOutcome &pass) const;
    std::string undoRows(const Folder &folder, const FolderResult &result) const;

    bool m_severalFolders = false;
};

} // namespace kelvaro::cli

#endif
