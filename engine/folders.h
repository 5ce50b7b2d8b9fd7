// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FOLDERS_H
#define KELVARO_ENGINE_FOLDERS_H

#include "engine/filesystem.h"
#include "engine/result.h"

#include <string>
#include <vector>

namespace kelvaro::engine {

enum class FolderLinks {
    Follow, // a symbolic link to a folder is listed as a folder
    Skip,   // only real folders: a walk down a tree never loops
};

struct SubfolderListing
{
    std::vector<std::string> names; // exact bytes, in natural order
    bool complete = false;          // false when the folder could not be opened or the listing failed part-way
    int error = 0;                  // errno of the failure
};

// The folders directly inside `folder`, without "." and "..", and without hidden dot-folders.
SubfolderListing listSubfolders(FileSystem &fs, const Folder &folder, FolderLinks links);
SubfolderListing listSubfolders(FileSystem &fs, const std::string &folder, FolderLinks links);
// The same names, from a listing the caller made itself.
std::vector<std::string> subfolderNames(const Listing &listing, FolderLinks links);

// The folder reached from the folder at `root` (opened by its path) through the folders `below` it, one
// name at a time and never through a link, so a folder swapped for a link on the way can lead nowhere
// else. Fails with the errno of the first step that fails.
SysResult<Folder> openBelow(FileSystem &fs, const std::string &root, const std::vector<std::string> &below);

} // namespace kelvaro::engine

#endif
