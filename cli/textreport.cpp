// SPDX-License-Identifier: MIT
#include "cli/textreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "engine/renamepass.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kArrow = "  →  ";
// One very long old name should not push every new name off the screen.
constexpr std::size_t kMaxOldColumn = 40;

void appendTable(const engine::FileTable &table, std::string &out)
{
    std::vector<std::size_t> widths;
    widths.reserve(table.List1.size());
    std::size_t column = 0;
    for (const std::string &name : table.List1) {
        widths.push_back(shownWidth(name));
        column = std::max(column, std::min(widths.back(), kMaxOldColumn));
    }
    for (std::size_t i = 0; i < widths.size(); ++i) {
        appendShown(out, table.List1[i]);
        out.append(column - std::min(column, widths[i]), ' ');
        out += kArrow;
        appendShown(out, table.List2[i]);
        out += '\n';
    }
}

} // namespace

TextReport::TextReport(bool severalFolders, bool recursive) : m_severalFolders(severalFolders), m_recursive(recursive)
{
}

Written TextReport::render(const Folder &folder, const FolderResult &result) const
{
    Written written;
    written.err = listingMessages(folder, result);
    if (notedEmpty(folder, result))
        written.err += noMp3Files(folder);
    if (result.previewed)
        written.err += previewReasons(folder, result.session->table, m_severalFolders);
    if (result.pass)
        written.err += rowReasons(folder, *result.pass, m_severalFolders);
    written.out = output(folder, result);
    return written;
}

std::string_view TextReport::separator() const
{
    return m_severalFolders ? "\n" : "";
}

// A FOLDER of its own would otherwise show nothing at all; in a tree, most folders hold no songs.
bool TextReport::notedEmpty(const Folder &folder, const FolderResult &result) const
{
    return folder.given && !m_recursive && result.listedEmpty;
}

std::string TextReport::output(const Folder &folder, const FolderResult &result) const
{
    if ((!result.previewed && !result.pass) || leftOut(result, m_severalFolders))
        return {};
    std::string out;
    if (m_severalFolders)
        out += shown(folder.path).text + ":\n";
    if (result.pass)
        out += engine::summaryText(result.pass->processed, result.pass->renamed) + "\n";
    appendTable(result.session->table, out);
    return out;
}

} // namespace kelvaro::cli
