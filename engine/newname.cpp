// SPDX-License-Identifier: MIT
#include "engine/newname.h"

namespace kelvaro::engine {

namespace {

constexpr std::string_view kExtension = ".mp3";

} // namespace

NewName makeNewName(Numbering mode, std::int64_t serials, const std::string &title, std::string_view folderPath,
                    std::string_view oldName, std::string &name)
{
    name = songNumber(folderPath, oldName, mode, serials);
    name += title;
    if (name.empty())
        return NewName::None;
    // A song name of blanks only still gives ".mp3".
    name.resize(rightSpaceEnd(name));
    name += kExtension;
    name.erase(0, name.find_first_not_of('/'));
    // A "/" taken from a tag would move the file out of the work folder or into another one.
    return name.find('/') == std::string::npos ? NewName::Made : NewName::LeavesFolder;
}

} // namespace kelvaro::engine
