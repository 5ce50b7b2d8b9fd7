// SPDX-License-Identifier: MIT
#include "cli/jsonreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "engine/gbk.h"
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
        object[key + "_hex"] = hex(bytes);
}

ordered_json startObject(const Folder &folder, bool severalFolders)
{
    ordered_json object;
    if (severalFolders)
        addText(object, "folder", folder.path);
    return object;
}

std::string jsonLine(const ordered_json &value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

JsonReport::JsonReport(bool severalFolders) : m_severalFolders(severalFolders) {}

Written JsonReport::render(const Folder &folder, const FolderResult &result) const
{
    Written written;
    written.err = listingMessages(folder, result);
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

// One object per row the pass took, saying what became of it; then the counts.
std::string JsonReport::passRows(const Folder &folder, const engine::RenameOutcome &pass) const
{
    std::string out;
    for (const engine::RowOutcome &row : pass.rows) {
        ordered_json object = startObject(folder, m_severalFolders);
        addText(object, "name", row.oldName);
        if (!row.newName.empty())
            addText(object, "new_name", row.newName);
        object["status"] = statusCode(row.status);
        if (std::string reason = reasonFor(row.status, row.error, row.newName, row.leftOver); !reason.empty())
            object["reason"] = std::move(reason);
        out += jsonLine(object);
    }
    ordered_json counts = startObject(folder, m_severalFolders);
    counts["processed"] = pass.processed;
    counts["renamed"] = pass.renamed;
    return out + jsonLine(counts);
}

// What an undo would take back, or what became of each file it took back, then its counts.
std::string JsonReport::undoRows(const Folder &folder, const FolderResult &result) const
{
    std::string out;
    if (!result.undone) {
        const std::vector<engine::JournalMove> &moves = result.undoPlan->moves;
        for (std::size_t i = moves.size(); i-- > 0;) {
            const engine::JournalMove &move = moves[i];
            ordered_json object = startObject(folder, m_severalFolders);
            addText(object, "name", move.to);
            addText(object, "preview", move.from);
            out += jsonLine(object);
        }
        return out;
    }
    for (const engine::UndoRow &row : result.undone->rows) {
        ordered_json object = startObject(folder, m_severalFolders);
        addText(object, "name", row.newName);
        addText(object, "new_name", row.oldName);
        object["status"] = undoStatusCode(row.status);
        if (std::string reason = undoReasonFor(row); !reason.empty())
            object["reason"] = std::move(reason);
        out += jsonLine(object);
    }
    ordered_json counts = startObject(folder, m_severalFolders);
    counts["processed"] = std::int64_t(result.undone->rows.size());
    counts["restored"] = result.undone->restored;
    return out + jsonLine(counts);
}

std::string JsonReport::output(const Folder &folder, const FolderResult &result) const
{
    const bool undoing = result.undoPlan && (result.undone || result.undoPlan->state == engine::UndoPlan::State::Ready);
    if ((!result.previewed && !result.pass && !undoing) || leftOut(result, m_severalFolders))
        return {};
    if (undoing)
        return undoRows(folder, result);
    std::string out;
    if (result.pass)
        out += passRows(folder, *result.pass);
    const engine::FileTable &table = result.session->table;
    for (std::size_t i = 0; i < table.List1.size(); ++i) {
        ordered_json row = startObject(folder, m_severalFolders);
        addText(row, "name", table.List1[i]);
        addText(row, "preview", table.List2[i]);
        // After a pass the table is its closing scan's, whose reasons would speak of a pass nobody asked for.
        if (result.previewed)
            if (std::string reason = previewReason(table, i); !reason.empty())
                row["reason"] = std::move(reason);
        out += jsonLine(row);
    }
    return out;
}

} // namespace kelvaro::cli
