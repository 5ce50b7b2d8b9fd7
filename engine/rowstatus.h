// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_ROWSTATUS_H
#define KELVARO_ENGINE_ROWSTATUS_H

#include "engine/newname.h"

#include <cstdint>

namespace kelvaro::engine {

// What became of a row in scope of a rename pass, or what the preview expects to become of it.
enum class RowStatus : std::uint8_t {
    Renamed,               // moved to its new name (the preview: would be)
    AlreadyNamed,          // the new name is the file's name already
    NameTaken,             // a file or folder of the new name exists
    NameTakenByEarlierRow, // an earlier row of the same pass gets the name first (the preview's warning)
    LeavesFolder,          // the new name holds a "/" after its leading ones
    NoTag,                 // no name: the file has no tag and no number goes in front
    NoTitle,               // no name: the tag's title is empty
    NotText,               // no name: the title holds an undefined character or a control character
    Unreadable,            // the file could not be read; `error` says why
    Gone,                  // the file is no longer there
    Refused,               // the file system refused the move; `error` says why
    LeftUnderTwoNames,     // a half-done move: the file stands under its new name and another
    Changed,               // the file changed, or another took its place, since the preview showed its name
    OnlyId3v2Title,        // no name: no ID3v1 tag, and the title of the ID3v2 tag is read only when asked for
};

struct SongTitle;

// Why a title gives no name: NoTag, NoTitle, NotText or OnlyId3v2Title.
RowStatus statusOf(const SongTitle &title);
// What the name `made` from `title` means for its row: Renamed for a name, else why there is none. The
// preview and the rename pass both go by it, so the preview shows what the pass will do.
RowStatus statusOfNewName(NewName made, const SongTitle &title);
// What a failed look at a file means: Gone for ENOENT and ENOTDIR, NoTag for ENODATA (a file too short to
// hold a tag), Unreadable for the rest.
RowStatus statusOfLookup(int error);

// Whether a row with `status` keeps its name through no fault: it has the name it would get.
constexpr bool isSettled(RowStatus status)
{
    return status == RowStatus::Renamed || status == RowStatus::AlreadyNamed;
}

} // namespace kelvaro::engine

#endif
