// SPDX-License-Identifier: MIT
#include "engine/filesystem.h"

namespace kelvaro::engine {

Folder::~Folder()
{
    release();
}

Folder::Folder(Folder &&other) noexcept
    : m_owner(std::exchange(other.m_owner, nullptr)), m_id(std::exchange(other.m_id, -1)),
      m_path(std::move(other.m_path))
{
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
        m_id = std::exchange(other.m_id, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void Folder::release()
{
    if (m_owner)
        m_owner->closeFolder(m_id);
    m_owner = nullptr;
}

} // namespace kelvaro::engine
