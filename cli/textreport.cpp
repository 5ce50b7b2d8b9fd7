// SPDX-License-Identifier: MIT
#include "cli/textreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/text.h"
#include "engine/renamepass.h"
#include "engine/undo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kArrow = "  →  ";
// One very long old name should not push every new name off the screen.
constexpr std::size_t kMaxOldColumn = 40;

// Names beside names, the left ones padded to one column. `eachPair(take)` calls take(left, right) for each
// row, the same rows each time; it is called twice, to measure and to write, so that no row is copied.
template <typename EachPair> void writeColumns(const EachPair &eachPair, Output &out)
{
    std::vector<std::uint8_t> widths; // never more than kMaxOldColumn + 1 is needed
    std::size_t column = 0;
    eachPair([&](std::string_view left, std::string_view) {
        const std::size_t width = std::min(shownWidth(left), kMaxOldColumn + 1);
        widths.push_back(static_cast<std::uint8_t>(width));
        column = std::max(column, std::min(width, kMaxOldColumn));
    });
    std::size_t row = 0;
    bool writing = true;
    eachPair([&](std::string_view left, std::string_view right) {
        if (!writing)
            return;
        std::string &text = out.text();
        appendShown(text, left);
        text.append(column - std::min(column, std::size_t(widths[row++])), ' ');
        text += kArrow;
        appendShown(text, right);
        text += '\n';
        writing = out.spill();
    });
}

void writeTable(const engine::FileTable &table, Output &out)
{
    writeColumns(
        [&](const auto &take) {
            for (std::size_t i = 0; i < table.List1.size(); ++i)
                take(table.List1[i], table.List2[i]);
        },
        out);
}

// What a pass did: each file it moved, old name beside new.
void writeMoves(const engine::RenameOutcome &pass, Output &out)
{
    writeColumns(
        [&](const auto &take) {
            for (const engine::RowOutcome &row : pass.rows)
                if (row.status == engine::RowStatus::Renamed)
                    take(row.oldName, row.newName);
        },
        out);
}

// What an undo would take back, or took back: the name a pass gave beside the one it had.
void writeUndo(const engine::UndoPlan *plan, const engine::UndoOutcome *undone, Output &out)
{
    if (undone) {
        writeColumns(
            [&](const auto &take) {
                for (const engine::UndoRow &row : undone->rows)
                    if (row.status == engine::UndoStatus::Restored)
                        take(row.newName, row.oldName);
            },
            out);
        return;
    }
    const std::vector<engine::JournalMove> &moves = plan->moves;
    writeColumns(
        [&](const auto &take) {
            for (std::size_t i = moves.size(); i-- > 0;)
                take(moves[i].to, moves[i].from);
        },
        out);
}

} // namespace

TextReport::TextReport(bool severalFolders, bool recursive) : m_severalFolders(severalFolders), m_recursive(recursive)
{
}

void TextReport::messages(const Folder &folder, const FolderResult &result, Output &err) const
{
    err.text() += listingMessages(folder, result);
    if (notedEmpty(folder, result))
        err.text() += noMp3Files(folder);
    if (result.kind == FolderResult::Kind::Preview)
        previewReasons(folder, result.session->table, m_severalFolders, err);
    outcomeMessages(folder, result, m_severalFolders, err);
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

void TextReport::output(const Folder &folder, const FolderResult &result, Output &out) const
{
    if (!shownOnOutput(result, m_severalFolders))
        return;
    if (m_severalFolders)
        out.text() += shown(folder.path).text + ":\n";
    switch (result.kind) {
    case FolderResult::Kind::Listing:
        break;
    case FolderResult::Kind::Preview:
        writeTable(result.session->table, out);
        break;
    case FolderResult::Kind::Pass:
        writeMoves(*result.pass, out);
        out.text() += passSummary(result.pass->processed, result.pass->renamed, result.pass->stopped) + "\n";
        break;
    case FolderResult::Kind::UndoPlan:
        writeUndo(result.undoPlan.get(), nullptr, out);
        break;
    case FolderResult::Kind::Undo:
        writeUndo(result.undoPlan.get(), &*result.undone, out);
        out.text() +=
            undoSummary(std::int64_t(result.undone->rows.size()), result.undone->restored, result.undone->stopped) +
            "\n";
        break;
    }
}

} // namespace kelvaro::cli
