// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_TEXTREPORT_H
#define KELVARO_CLI_TEXTREPORT_H

#include "cli/report.h"

namespace kelvaro::cli {

// Tables of old names beside new ones, aligned for a terminal; with several folders each under its path.
class TextReport final : public Report
{
public:
    TextReport(bool severalFolders, bool recursive);

    bool previewsBeforeQuestion() const override { return true; }
    // A person is shown what the pass moved; the folder's new preview is for another run.
    bool needsClosingTable() const override { return false; }
    void messages(const Folder &folder, const FolderResult &result, Output &err) const override;
    void output(const Folder &folder, const FolderResult &result, Output &out) const override;
    std::string_view separator() const override;

private:
    bool notedEmpty(const Folder &folder, const FolderResult &result) const;

    bool m_severalFolders = false;
    bool m_recursive = false;
};

} // namespace kelvaro::cli

#endif
