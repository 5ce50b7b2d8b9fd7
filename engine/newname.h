// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_NEWNAME_H
#define KELVARO_ENGINE_NEWNAME_H

#include "engine/songname.h"

#include <cstdint>
#include <string>

namespace kelvaro::engine {

// The name a title gives the file at `sourcePath` into `name`: the mode's number, the title trimmed by
// cut_right_space and ".mp3"; nothing when there is neither number nor title. Built in place: the
// preview runs it for every row after every click.
void makeNewName(Numbering mode, std::int64_t serials, const std::string &title, const std::string &sourcePath,
                 std::string &name);

// A "/" taken from a tag would move the file out of the work folder or into another one. Leading
// slashes are harmless: joined to the folder they collapse into its own separator, which is what a
// one-character old name gives in the numbering mode that copies the path's last characters.
bool staysInFolder(const std::string &name);

// The file name a new name gives inside the work folder: without its leading slashes.
std::string fileNameOf(const std::string &name);

} // namespace kelvaro::engine

#endif
