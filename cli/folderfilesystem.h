// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_FOLDERFILESYSTEM_H
#define KELVARO_CLI_FOLDERFILESYSTEM_H

#include "engine/filesystem.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::cli {

struct Environment;

// How the run reaches a folder: from a FOLDER of the command line (opened by its path) through the folders
// below it, never through a link, and who the folder was when the run found it.
struct FolderRoute
{
    std::string root;
    std::vector<std::string> below;
    std::optional<engine::FileState> identity;
    // What the walk listed in it just after it took `identity`, where the folder's times are old enough to tell
    // any change since; none where they are not, or where the walk keeps no more.
    std::shared_ptr<const engine::Listing> listing = nullptr;
};

// The file system one folder of the run works through. Its folder is reached once along its route, never through a
// link, and taken only as the folder the run found there (ESTALE for one swapped since); every later open of its path
// lends that same handle, so a folder moved or swapped for a link while the run goes on can never send a read or a move
// elsewhere. A listing of it is the walk's while the folder still stands exactly as the walk found it, and a fresh one
// otherwise. It counts the files it opens, for the progress line.
class FolderFileSystem final : public engine::ForwardingFileSystem
{
public:
    FolderFileSystem(std::unique_ptr<engine::FileSystem> real, std::string path, FolderRoute route,
                     std::atomic<std::size_t> *opened);

    engine::SysResult<engine::Folder> openFolder(const std::string &path) override;
    engine::SysStatus list(const engine::Folder &folder, engine::Listing &out) override;
    engine::SysResult<engine::FileState> open(unsigned slot, const engine::Folder &folder,
                                              const std::string &name) override;

private:
    std::string m_path;
    FolderRoute m_route;
    std::atomic<std::size_t> *m_opened;
    std::optional<engine::Folder> m_held;
};

// The file system of one folder of the run: the environment's, or else the real one. Every file system of
// kelvaro-cli is made here. `opened` may be null when nothing is counted.
std::unique_ptr<engine::FileSystem> folderFileSystem(const Environment &env, const std::string &path, FolderRoute route,
                                                     std::atomic<std::size_t> *opened);

} // namespace kelvaro::cli

#endif
