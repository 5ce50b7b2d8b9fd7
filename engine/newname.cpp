// SPDX-License-Identifier: MIT
#include "engine/newname.h"

#include <string_view>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kExtension = ".mp3";

} // namespace

void makeNewName(Numbering mode, std::int64_t serials, const std::string &title, const std::string &sourcePath,
                 std::string &name)
{
    name = songNumber(sourcePath, mode, serials);
    name += title;
    if (name.empty())
        return;
    // A song name of blanks only still gives ".mp3".
    name.resize(rightSpaceEnd(name));
    name += kExtension;
}

bool staysInFolder(const std::string &name)
{
    return name.find('/', name.find_first_not_of('/')) == std::string::npos;
}

std::string fileNameOf(const std::string &name)
{
    const std::size_t start = name.find_first_not_of('/');
    return start == std::string::npos ? std::string() : name.substr(start);
}

} // namespace kelvaro::engine
