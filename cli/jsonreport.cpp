// SPDX-License-Identifier: MIT
#include "cli/jsonreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/text.h"
#include "engine/gbk.h"
#include "engine/hex.h"
#include "engine/undo.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace kelvaro::cli {

namespace {

using nlohmann::ordered_json;

void addText(ordered_json &object, const std::string &key, std::string_view bytes)
{
    object[key] = engine::displayPath(bytes);
    // The shown text can be the same for two names; the bytes tell them apart and can be handed back.
    if (!engine::isValidUtf8(bytes))
        object[key + "_hex"] = engine::toHex(bytes);
}

ordered_json startObject(const Folder &folder, bool severalFolders)
{
    ordered_json object;
    if (severalFolders)
        addText(object, "folder", folder.path);
    return object;
}

// Returns false once standard output has failed.
bool writeLine(const ordered_json &value, Output &out)
{
    out.text() += value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    out.text() += '\n';
    return out.spill();
}

} // namespace

JsonReport::JsonReport(bool severalFolders) : m_severalFolders(severalFolders) {}

void JsonReport::messages(const Folder &folder, const FolderResult &result, Output &err) const
{
    err.text() += listingMessages(folder, result);
    outcomeMessages(folder, result, m_severalFolders, err);
}

// One object per row the pass took, saying what became of it; then the counts.
void JsonReport::passRows(const Folder &folder, const engine::RenameOutcome &pass, Output &out) const
{
    for (const engine::RowOutcome &row : pass.rows) {
        ordered_json object = startObject(folder, m_severalFolders);
        addText(object, "name", row.oldName);
        if (!row.newName.empty())
            addText(object, "new_name", row.newName);
        object["status"] = statusCode(row.status);
        if (std::string reason = reasonFor(row.status, row.error, row.newName, row.leftOver); !reason.empty())
            object["reason"] = std::move(reason);
        if (!writeLine(object, out))
            return;
    }
    ordered_json counts = startObject(folder, m_severalFolders);
    counts["processed"] = pass.processed;
    counts["renamed"] = pass.renamed;
    writeLine(counts, out);
}

// What an undo would take back, or what became of each file it took back, then its counts.
void JsonReport::undoRows(const Folder &folder, const FolderResult &result, Output &out) const
{
    if (!result.undone) {
        const std::vector<engine::JournalMove> &moves = result.undoPlan->moves;
        // Newest first, the order in which they would go back.
        for (std::size_t i = moves.size(); i-- > 0;) {
            ordered_json object = startObject(folder, m_severalFolders);
            addText(object, "name", moves[i].to);
            addText(object, "preview", moves[i].from);
            if (!writeLine(object, out))
                return;
        }
        return;
    }
    for (const engine::UndoRow &row : result.undone->rows) {
        ordered_json object = startObject(folder, m_severalFolders);
        addText(object, "name", row.newName);
        addText(object, "new_name", row.oldName);
        object["status"] = undoStatusCode(row.status);
        if (std::string reason = undoReasonFor(row); !reason.empty())
            object["reason"] = std::move(reason);
        if (!writeLine(object, out))
            return;
    }
    ordered_json counts = startObject(folder, m_severalFolders);
    counts["processed"] = std::int64_t(result.undone->rows.size());
    counts["restored"] = result.undone->restored;
    writeLine(counts, out);
}

// The file table: the preview, or after a pass its closing scan.
void JsonReport::tableRows(const Folder &folder, const FolderResult &result, Output &out) const
{
    const engine::FileTable &table = result.session->table;
    for (std::size_t i = 0; i < table.List1.size(); ++i) {
        ordered_json row = startObject(folder, m_severalFolders);
        addText(row, "name", table.List1[i]);
        addText(row, "preview", table.List2[i]);
        // After a pass the table is its closing scan's, whose reasons would speak of a pass nobody asked for.
        if (result.kind == FolderResult::Kind::Preview)
            if (std::string reason = previewReason(table, i); !reason.empty())
                row["reason"] = std::move(reason);
        if (!writeLine(row, out))
            return;
    }
}

void JsonReport::output(const Folder &folder, const FolderResult &result, Output &out) const
{
    if (!shownOnOutput(result, m_severalFolders))
        return;
    switch (result.kind) {
    case FolderResult::Kind::Listing:
        break;
    case FolderResult::Kind::UndoPlan:
    case FolderResult::Kind::Undo:
        undoRows(folder, result, out);
        break;
    case FolderResult::Kind::Pass:
        passRows(folder, *result.pass, out);
        tableRows(folder, result, out);
        break;
    case FolderResult::Kind::Preview:
        tableRows(folder, result, out);
        break;
    }
}

} // namespace kelvaro::cli
