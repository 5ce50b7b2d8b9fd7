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
    bool needsClosingTable() const override { return true; }
    void messages(const Folder &folder, const FolderResult &result, Output &err) const override;
    void output(const Folder &folder, const FolderResult &result, Output &out) const override;
    std::string_view separator() const override { return {}; }

private:
    void passRows(const Folder &folder, const engine::RenameOutcome &pass, Output &out) const;
    void undoRows(const Folder &folder, const FolderResult &result, Output &out) const;
    void tableRows(const Folder &folder, const FolderResult &result, Output &out) const;

    bool m_severalFolders = false;
};

} // namespace kelvaro::cli

#endif
