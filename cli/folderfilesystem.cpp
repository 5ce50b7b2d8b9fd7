// SPDX-License-Identifier: MIT
#include "cli/folderfilesystem.h"

#include "cli/cli.h"
#include "engine/folders.h"
#include "engine/posixfs.h"

#include <cerrno>
#include <utility>

namespace kelvaro::cli {

FolderFileSystem::FolderFileSystem(std::unique_ptr<engine::FileSystem> real, std::string path, FolderRoute route,
                                   std::atomic<std::size_t> *opened)
    : ForwardingFileSystem(std::move(real)), m_path(std::move(path)), m_route(std::move(route)), m_opened(opened)
{
}

engine::SysResult<engine::Folder> FolderFileSystem::openFolder(const std::string &path)
{
    if (path != m_path)
        return inner().openFolder(path);
    if (!m_held) {
        engine::SysResult<engine::Folder> walked = engine::openBelow(inner(), m_route.root, m_route.below);
        if (!walked)
            return walked;
        if (m_route.identity) {
            const engine::SysResult<engine::FileState> state = inner().folderState(*walked);
            if (!state)
                return state.status();
            if (!state->sameFile(*m_route.identity))
                return engine::SysStatus::failure(ESTALE);
        }
        m_held = std::move(*walked);
    }
    // Lent, not opened again: a Folder closes through the file system that gave it, and this one closes
    // nothing; the handle kept closes with it.
    return engine::Folder(*this, m_held->id(), m_held->path());
}

engine::SysStatus FolderFileSystem::list(const engine::Folder &folder, engine::Listing &out)
{
    if (m_route.listing && m_route.identity && m_held && folder.id() == m_held->id()) {
        // Adding, removing or renaming an entry renews the folder's times, which were older than the walk's listing
        // by more than a tick of their clock: the same times now prove the same entries.
        const engine::SysResult<engine::FileState> now = inner().folderState(folder);
        if (now && *now == *m_route.identity) {
            const engine::Listing &walked = *m_route.listing;
            out.files.insert(out.files.end(), walked.files.begin(), walked.files.end());
            out.folders.insert(out.folders.end(), walked.folders.begin(), walked.folders.end());
            out.folderLinks.insert(out.folderLinks.end(), walked.folderLinks.begin(), walked.folderLinks.end());
            return {};
        }
    }
    return inner().list(folder, out);
}

engine::SysResult<engine::FileState> FolderFileSystem::open(unsigned slot, const engine::Folder &folder,
                                                            const std::string &name)
{
    engine::SysResult<engine::FileState> opened = inner().open(slot, folder, name);
    if (opened && m_opened)
        m_opened->fetch_add(1, std::memory_order_relaxed);
    return opened;
}

std::unique_ptr<engine::FileSystem> folderFileSystem(const Environment &env, const std::string &path, FolderRoute route,
                                                     std::atomic<std::size_t> *opened)
{
    std::unique_ptr<engine::FileSystem> real =
        env.fileSystem ? env.fileSystem(path) : std::make_unique<engine::PosixFileSystem>();
    return std::make_unique<FolderFileSystem>(std::move(real), path, std::move(route), opened);
}

} // namespace kelvaro::cli
