// SPDX-License-Identifier: MIT
#include "engine/folders.h"

#include "engine/filesystem.h"
#include "engine/naturalorder.h"

#include <utility>

namespace kelvaro::engine {

namespace {

void addVisible(std::vector<std::string> &names, std::vector<std::string> &from)
{
    for (std::string &name : from)
        if (name.front() != '.')
            names.push_back(std::move(name));
}

} // namespace

SubfolderListing listSubfolders(FileSystem &fs, const Folder &folder, FolderLinks links)
{
    SubfolderListing subfolders;
    Listing listing;
    const SysStatus listed = fs.list(folder, listing);
    subfolders.complete = bool(listed);
    subfolders.error = listed.error();
    addVisible(subfolders.names, listing.folders);
    if (links == FolderLinks::Follow)
        addVisible(subfolders.names, listing.folderLinks);
    sortNatural(subfolders.names);
    return subfolders;
}

SubfolderListing listSubfolders(FileSystem &fs, const std::string &folder, FolderLinks links)
{
    const SysResult<Folder> opened = fs.openFolder(folder);
    if (!opened) {
        SubfolderListing none;
        none.error = opened.error();
        return none;
    }
    return listSubfolders(fs, *opened, links);
}

SysResult<Folder> openBelow(FileSystem &fs, const std::string &root, const std::vector<std::string> &below)
{
    SysResult<Folder> folder = fs.openFolder(root);
    if (!folder || below.empty())
        return folder;
    return fs.openBelow(*folder, below);
}

} // namespace kelvaro::engine
