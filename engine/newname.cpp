// SPDX-License-Identifier: MIT
#include "engine/newname.h"

namespace kelvaro::engine {

namespace {

constexpr std::string_view kExtension = ".mp3";
// NAME_MAX of the file systems music lives on.
constexpr std::size_t kMaxNameBytes = 255;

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
    // An ID3v2 title can be longer than a file name may be: it is cut on a whole character.
    if (name.size() + kExtension.size() > kMaxNameBytes) {
        std::size_t end = kMaxNameBytes - kExtension.size();
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            --end;
        name.resize(rightSpaceEnd(std::string_view(name).substr(0, end)));
    }
    name += kExtension;
    name.erase(0, name.find_first_not_of('/'));
    // A "/" taken from a tag would move the file out of the work folder or into another one.
    return name.find('/') == std::string::npos ? NewName::Made : NewName::LeavesFolder;
}

} // namespace kelvaro::engine
