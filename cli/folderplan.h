// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_FOLDERPLAN_H
#define KELVARO_CLI_FOLDERPLAN_H

#include "cli/folderfilesystem.h"

#include <string>
#include <vector>

namespace kelvaro::cli {

struct Environment;
struct Options;

struct Folder
{
    std::string path;                  // the FOLDER as given, joined with the names below it
    bool given = false;                // a FOLDER of the command line
    bool subfoldersIncomplete = false; // the walk could not list every folder inside it
    FolderRoute route;                 // how the run reaches it: never through a link below a FOLDER
};

struct FolderPlan
{
    std::vector<Folder> folders;
    // More than one folder, or a walk that could have found more: each folder's output names its folder.
    bool severalFolders = false;
};

// The folders of the run, each FOLDER followed by the folders below it (with --recursive), every level in
// natural order. A folder reached twice (given twice, given inside another given FOLDER, or mounted twice)
// is taken once, where it comes first, so the walk cannot loop.
FolderPlan planFolders(const Options &options, const Environment &env);

} // namespace kelvaro::cli

#endif
