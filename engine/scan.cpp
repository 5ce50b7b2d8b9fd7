// SPDX-License-Identifier: MIT
#include "engine/scan.h"

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/naturalorder.h"
#include "engine/paths.h"
#include "engine/preview.h"
#include "engine/session.h"

#include <utility>

namespace kelvaro::engine {

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool isMp3Name(std::string_view name)
{
    if (name.size() < 3)
        return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return lowerAscii(tail[0]) == 'm' && lowerAscii(tail[1]) == 'p' && tail[2] == '3';
}

ScanResult scan(Session &session, FileSystem &fs, unsigned threads)
{
    const ScanResult result = listFiles(session, fs);
    preview(session, fs, threads);
    return result;
}

ScanResult listFiles(Session &session, FileSystem &fs)
{
    FileTable &table = session.table;
    table.clear();
    ScanResult result;
    Listing listing;
    if (SysResult<Folder> folder = fs.openFolder(session.workPath)) {
        if (const SysStatus listed = fs.list(*folder, listing); !listed)
            result = {ScanStatus::Incomplete, listed.error()};
    } else {
        result = {ScanStatus::FolderUnreadable, folder.error()};
    }
    const std::string prefix = add_full_path(session.workPath);
    std::vector<std::string> names; // listing order
    for (std::string &name : listing.files) {
        if (isPrivateName(name))
            table.strays.push_back(name);
        if (isMp3Name(name))
            names.push_back(std::move(name));
    }
    listing.files = {};
    const std::vector<std::uint32_t> order = naturalOrder(names);
    table.List1.reserve(names.size());
    table.listed.resize(names.size());
    for (std::uint32_t row = 0; row < order.size(); ++row) {
        table.List1.push_back(std::move(names[order[row]]));
        table.listed[order[row]] = row;
    }
    // A new name ends in ".mp3": only folders of such names can stand in its way besides the files.
    for (std::vector<std::string> *folders : {&listing.folders, &listing.folderLinks})
        for (std::string &name : *folders)
            if (name.ends_with(".mp3"))
                table.otherNames.push_back(std::move(name));
    table.selected.assign(table.List1.size(), 0);
    // Titles of files that left the folder, or of another folder, are of no more use.
    session.titles.useFolder(prefix, session.preferId3v2);
    session.titles.keepOnly(table.List1);
    return result;
}

} // namespace kelvaro::engine
