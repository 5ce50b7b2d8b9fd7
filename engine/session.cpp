// SPDX-License-Identifier: MIT
#include "engine/session.h"

#include "engine/paths.h"

namespace kelvaro::engine {

void FileTable::clear()
{
    // Given back, not kept for the next scan: a folder of a million names holds a hundred megabytes here.
    *this = FileTable();
}

std::vector<std::string> FileTable::List1_full(std::string_view folder) const
{
    std::vector<std::string> paths;
    paths.reserve(listed.size());
    for (const std::uint32_t row : listed)
        paths.push_back(joinPath(folder, List1[row]));
    return paths;
}

} // namespace kelvaro::engine
