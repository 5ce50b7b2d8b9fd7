// SPDX-License-Identifier: MIT
#include "engine/scan.h"

#include "engine/filesystem.h"
#include "engine/naturalorder.h"
#include "engine/paths.h"
#include "engine/preview.h"
#include "engine/privatename.h"
#include "engine/session.h"
#include "engine/takenname.h"
#include "engine/titlelookup.h"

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

ScanResult scan(Session &session, FileSystem &fs, ReadPool &pool, unsigned processors)
{
    const ScanResult result = listFiles(session, fs);
    preview(session, fs, pool, processors);
    return result;
}

ScanResult scan(Session &session, FileSystem &fs, unsigned processors)
{
    const ScanResult result = listFiles(session, fs);
    preview(session, fs, processors);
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
    // The MP3 names stay where the listing put them, in listing order: a million names are not copied.
    std::vector<std::string> &names = listing.files;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (isPrivateName(names[i]))
            table.strays.push_back(names[i]);
        if (isMp3Name(names[i])) {
            if (kept != i)
                names[kept] = std::move(names[i]);
            ++kept;
        }
    }
    names.resize(kept);
    std::vector<std::uint32_t> order = naturalOrder(names);
    table.listed.resize(names.size());
    for (std::uint32_t row = 0; row < order.size(); ++row)
        table.listed[order[row]] = row;
    arrange(names, std::move(order));
    table.List1 = std::move(names);
    // Besides the files, only folders of some names can stand in a new name's way.
    for (std::vector<std::string> *folders : {&listing.folders, &listing.folderLinks})
        for (std::string &name : *folders)
            if (canTakeANewName(name))
                table.otherNames.push_back(std::move(name));
    table.selected.assign(table.List1.size(), 0);
    // Titles of files that left the folder, or of another folder, are of no more use.
    session.titles.useFolder(prefix, titleRules(session));
    session.titles.keepOnly(table.List1);
    return result;
}

} // namespace kelvaro::engine
