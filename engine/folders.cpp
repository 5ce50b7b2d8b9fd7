// SPDX-License-Identifier: MIT
#include "engine/folders.h"

#include "engine/filesystem.h"
#include "engine/naturalorder.h"

namespace kelvaro::engine {

namespace {

// Appends each name of `from` whose first byte is not '.', in the order given. This drops "." and
// ".." along with hidden dot-folders.
void addVisible(std::vector<std::string> &names, const std::vector<std::string> &from)
{
    for (const std::string &name : from)
        if (name.front() != '.')
            names.push_back(name);
}

} // namespace

SubfolderListing listSubfolders(FileSystem &fs, const Folder &folder, FolderLinks links)
{
    SubfolderListing subfolders;
    Listing listing;
    const SysStatus listed = fs.list(folder, listing);
    // The flag reflects only whether the list call succeeded. The names below are taken from
    // `listing` either way, so a listing that failed part-way still returns what it gathered,
    // together with its errno.
    subfolders.complete = bool(listed);
    subfolders.error = listed.error();
    subfolders.names = subfolderNames(listing, links);
    return subfolders;
}

std::vector<std::string> subfolderNames(const Listing &listing, FolderLinks links)
{
    std::vector<std::string> names;
    addVisible(names, listing.folders);
    // Links are added after the real folders, but the single natural sort that follows mixes both
    // kinds, so the order never shows which was which.
    if (links == FolderLinks::Follow)
        addVisible(names, listing.folderLinks);
    sortNatural(names);
    return names;
}

SubfolderListing listSubfolders(FileSystem &fs, const std::string &folder, FolderLinks links)
{
    const SysResult<Folder> opened = fs.openFolder(folder);
    // When the folder cannot be opened, the listing keeps its empty names and `complete` false,
    // and only the errno is set.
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
    // A failed open of `root` is passed on unchanged. An empty `below` yields the root folder
    // itself without calling fs.openBelow.
    if (!folder || below.empty())
        return folder;
    return fs.openBelow(*folder, below);
}

} // namespace kelvaro::engine
