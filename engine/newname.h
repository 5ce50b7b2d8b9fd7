// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_NEWNAME_H
#define KELVARO_ENGINE_NEWNAME_H

#include "engine/numbering.h"
#include "engine/songtitle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

enum class NewName {
    Made,         // `name` is the file name to give
    None,         // neither number nor title: no name
    LeavesFolder, // the name holds a "/" after its leading ones; `name` shows it
};

// The name `title` gives the file `oldName` of `folderPath` into `name`: the mode's number, the title
// trimmed by cut_right_space and ".mp3", without leading slashes. Those come from the folder's own
// separator, which the numbering mode that copies the path's last characters takes for a one-character
// name; joined to the folder they collapse into it, so the file is named without them. Built in place:
// the preview runs it for every row after every click.
NewName makeNewName(Numbering mode, std::int64_t serials, const std::string &title, std::string_view folderPath,
                    std::string_view oldName, std::string &name);

} // namespace kelvaro::engine

#endif
