// SPDX-License-Identifier: MIT
#include "engine/paths.h"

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
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

} // namespace kelvaro::engine
