// SPDX-License-Identifier: MIT
#include "engine/paths.h"

#include <algorithm>

namespace kelvaro::engine {

std::string add_full_path(std::string_view x)
{
    std::string result(x);
    if (result.empty() || result.back() != '/')
        result.push_back('/');
    return result;
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path = folder.empty() ? std::string() : add_full_path(folder);
    path += name;
    return path;
}

bool isPlainName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // One pass over the name: every move and every look at a file checks one.
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; });
}

} // namespace kelvaro::engine
