// SPDX-License-Identifier: MIT
#include "engine/songname.h"

#include "engine/filesystem.h"
#include "engine/id3v1title.h"

#include <algorithm>

namespace kelvaro::engine {

std::string get_a_song_name(FileSystem &fs, const std::string &filepath, Numbering mode, std::int64_t serials)
{
    const std::size_t slash = filepath.rfind('/');
    // With no slash the file is in the current folder; max(slash, 1) keeps the root: "/a.mp3"
    // gives "/", "/m/a.mp3" gives "/m".
    const std::string folderPath =
        slash == std::string::npos ? "." : filepath.substr(0, std::max<std::size_t>(slash, 1));
    // npos + 1 wraps to 0, so a path without a slash is all name.
    const std::string name = filepath.substr(slash + 1);
    const SysResult<Folder> folder = fs.openFolder(folderPath);
    if (!folder)
        return {};
    SysResult<SongTitle> title = SongTitle();
    {
        ReadSlot slot(fs);
        const SysResult<FileState> opened = slot.open(*folder, name);
        if (!opened)
            return {};
        title = readId3v1Title(slot, opened->size);
        // A failed close fails the whole call as a failed read does, so no name comes from a file
        // that did not close.
        if (!title || !slot.close())
            return {};
    }
    return songNumber(slash == std::string::npos ? "" : folderPath, name, mode, serials) + title->text;
}

} // namespace kelvaro::engine
