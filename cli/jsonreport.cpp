// SPDX-License-Identifier: MIT
#include "cli/jsonreport.h"

#include "cli/folderplan.h"
#include "cli/messages.h"
#include "cli/text.h"
#include "engine/gbk.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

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
        written.err += rowReasons(folder, *result.pass, m_severalFolders);
    written.out = output(folder, result);
    return written;
}

std::string JsonReport::output(const Folder &folder, const FolderResult &result) const
{
    if ((!result.previewed && !result.pass) || leftOut(result, m_severalFolders))
        return {};
    std::string out;
    if (result.pass) {
        ordered_json counts = startObject(folder, m_severalFolders);
        counts["processed"] = result.pass->processed;
        counts["renamed"] = result.pass->renamed;
        out += jsonLine(counts);
    }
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
