// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FOLDERS_H
#define KELVARO_ENGINE_FOLDERS_H

#include <string>
#include <vector>

namespace kelvaro::engine {

class FileSystem;
class Folder;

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

} // namespace kelvaro::engine

#endif
