// SPDX-License-Identifier: MIT
#include "engine/session.h"

#include "engine/paths.h"

namespace kelvaro::engine {

void FileTable::clear()
{
    List1.clear();
    listed.clear();
    List2.clear();
    selected.clear();
    facts.clear();
    states.clear();
    otherNames.clear();
    strays.clear();
    previewedAt = 0;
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
