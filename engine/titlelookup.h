// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_TITLELOOKUP_H
#define KELVARO_ENGINE_TITLELOOKUP_H

#include "engine/filesystem.h"
#include "engine/filetitle.h"
#include "engine/result.h"
#include "engine/songtitle.h"

#include <optional>
#include <string>

namespace kelvaro::engine {

struct Session;

// What is known of a file before it is read: how it stands now, when a title is kept for it.
struct TitleCheck
{
    std::optional<FileState> state; // taken only when a title is kept; empty when the file is gone or odd
};

// The session's rules for reading a title.
TitleRules titleRules(const Session &session);

// The title of the file of `size` bytes open in `file`: that of its ID3v2 tag when `rules.preferId3v2` and the tag
// has one, else that of its ID3v1 tag, in the code pages the rules' setting may read the folder in. The errno when a
// read fails.
SysResult<FileTitle> readTitle(ReadSlot &file, std::int64_t size, const TitleRules &rules);
// The same, read as GBK.
SysResult<SongTitle> readTitle(ReadSlot &file, std::int64_t size, bool preferId3v2);

// Opens `name` of `folder` in `file`, reads its title into `title` and closes it; the file's state as opened
// into `state`. The errno of the first call that fails: ENOENT or ENOTDIR tell a file that is gone, any other
// one that could not be read.
SysStatus readFileTitle(ReadSlot &file, const Folder &folder, const std::string &name, const TitleRules &rules,
                        FileTitle &title, FileState &state);

// Takes the state of `name` when a title is kept for it.
TitleCheck checkTitle(const Session &session, FileSystem &fs, const Folder &folder, const std::string &name);

// The title of `name` into `title` and the state of the file it belongs to into `state`: the title kept
// while the file stands as `check` found it, else read now (and kept, when the session keeps titles).
// Either way the file has been looked up: ENOENT or ENOTDIR tell a file that is gone, any other errno one
// that could not be read.
SysStatus lookUpTitle(Session &session, FileSystem &fs, const Folder &folder, const std::string &name,
                      const TitleCheck &check, FileTitle &title, FileState &state);

} // namespace kelvaro::engine

#endif
