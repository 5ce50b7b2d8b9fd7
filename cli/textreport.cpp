// SPDX-License-Identifier: MIT
#include "cli/textreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "engine/renamepass.h"
#include "engine/undo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kArrow = "  →  ";
// One very long old name should not push every new name off the screen.
constexpr std::size_t kMaxOldColumn = 40;

// Names beside names, the left ones padded to one column: `pairs` gives the two names of row i.
template <typename Pairs> void appendColumns(std::size_t rows, const Pairs &pairs, std::string &out)
{
    std::vector<std::size_t> widths;
    widths.reserve(rows);
    std::size_t column = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        widths.push_back(shownWidth(pairs(i).first));
        column = std::max(column, std::min(widths.back(), kMaxOldColumn));
    }
    for (std::size_t i = 0; i < rows; ++i) {
        const auto [left, right] = pairs(i);
        appendShown(out, left);
        out.append(column - std::min(column, widths[i]), ' ');
        out += kArrow;
        appendShown(out, right);
        out += '\n';
    }
}

using Pair = std::pair<std::string_view, std::string_view>;

void appendTable(const engine::FileTable &table, std::string &out)
{
    appendColumns(
        table.List1.size(), [&](std::size_t i) { return Pair(table.List1[i], table.List2[i]); }, out);
}

// What a pass did: each file it moved, old name beside new.
void appendMoves(const engine::RenameOutcome &pass, std::string &out)
{
    std::vector<const engine::RowOutcome *> moved;
    for (const engine::RowOutcome &row : pass.rows)
        if (row.status == engine::RowStatus::Renamed)
            moved.push_back(&row);
    appendColumns(
        moved.size(), [&](std::size_t i) { return Pair(moved[i]->oldName, moved[i]->newName); }, out);
}

// What an undo would take back, or took back: the name a pass gave beside the one it had.
void appendUndo(const engine::UndoPlan *plan, const engine::UndoOutcome *undone, std::string &out)
{
    if (undone) {
        std::vector<const engine::UndoRow *> back;
        for (const engine::UndoRow &row : undone->rows)
            if (row.status == engine::UndoStatus::Restored)
                back.push_back(&row);
        appendColumns(
            back.size(), [&](std::size_t i) { return Pair(back[i]->newName, back[i]->oldName); }, out);
        return;
    }
    const std::vector<engine::JournalMove> &moves = plan->moves;
    appendColumns(
        moves.size(),
        [&](std::size_t i) {
            const engine::JournalMove &move = moves[moves.size() - 1 - i];
            return Pair(move.to, move.from);
        },
        out);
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
        written.err += recoveredMessages(folder, *result.pass, m_severalFolders) +
                       rowReasons(folder, *result.pass, m_severalFolders);
    if (result.session)
        written.err += strayMessages(folder, result.session->table, m_severalFolders);
    if (result.undoPlan)
        written.err += undoPlanMessage(folder, *result.undoPlan);
    if (result.undone)
        written.err += undoRowReasons(folder, *result.undone, m_severalFolders);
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
    const bool undoing = result.undoPlan && (result.undone || result.undoPlan->state == engine::UndoPlan::State::Ready);
    if ((!result.previewed && !result.pass && !undoing) || leftOut(result, m_severalFolders))
        return {};
    std::string out;
    if (m_severalFolders)
        out += shown(folder.path).text + ":\n";
    if (undoing) {
        appendUndo(result.undoPlan.get(), result.undone ? &*result.undone : nullptr, out);
        if (result.undone)
            out += engine::undoSummaryText(std::int64_t(result.undone->rows.size()), result.undone->restored) + "\n";
    } else if (result.pass) {
        appendMoves(*result.pass, out);
        out += engine::summaryText(result.pass->processed, result.pass->renamed) + "\n";
    } else {
        appendTable(result.session->table, out);
    }
    return out;
}

} // namespace kelvaro::cli
