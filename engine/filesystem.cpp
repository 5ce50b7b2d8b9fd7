// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"

#include <cerrno>

namespace kelvaro::engine {

Folder::~Folder()
{
    release();
}

// The moved-from handle is left with no owner and id -1, so its destructor closes nothing and the
// folder is closed only once.
Folder::Folder(Folder &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_id(std::exchange(other.m_id, -1)),
      m_path(std::move(other.m_path))
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    // Without this check, a self-move would close the folder and then keep its closed id.
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_id = std::exchange(other.m_id, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

SysResult<Folder> FileSystem::openBelow(const Folder &parent, const std::vector<std::string> &names)
{
    if (names.empty())
        return SysStatus::failure(EINVAL);
    // Each name is opened inside the folder reached so far, and the loop stops at the first
    // failure, which is returned as it came.
    SysResult<Folder> folder = openSubfolder(parent, names.front());
    for (std::size_t i = 1; folder && i < names.size(); ++i)
        folder = openSubfolder(*folder, names[i]);
    return folder;
}

void Folder::release()
{
    // Default-made and moved-from handles have no owner, so they close nothing.
    if (m_owner)
        m_owner->closeFolder(m_id);
    m_owner = nullptr;
}

} // namespace kelvaro::engine
