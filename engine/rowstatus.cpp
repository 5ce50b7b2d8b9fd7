// SPDX-License-Identifier: MIT
#include "engine/rowstatus.h"

#include "engine/songtitle.h"

#include <cerrno>

namespace kelvaro::engine {

// A title of kind Title or Empty leaves the switch and gives NoTitle, while each of the other
// three kinds maps to its own status.
RowStatus statusOf(const SongTitle &title)
{
    switch (title.kind) {
    case TitleKind::Title:
    case TitleKind::Empty:
        break;
    case TitleKind::NoTag:
        return RowStatus::NoTag;
    case TitleKind::NotText:
        return RowStatus::NotText;
    case TitleKind::OnlyInId3v2:
        return RowStatus::OnlyId3v2Title;
    }
    return RowStatus::NoTitle;
}

RowStatus statusOfNewName(NewName made, const SongTitle &title)
{
    switch (made) {
    case NewName::Made:
        return RowStatus::Renamed;
    case NewName::LeavesFolder:
        return RowStatus::LeavesFolder;
    // None means no name was made, so the reason comes from the title's kind through statusOf.
    case NewName::None:
        break;
    }
    return statusOf(title);
}

RowStatus statusOfLookup(int error)
{
    if (error == ENODATA)
        return RowStatus::NoTag;
    // For example, EACCES or EIO gives Unreadable, while ENOENT and ENOTDIR both give Gone.
    return error == ENOENT || error == ENOTDIR ? RowStatus::Gone : RowStatus::Unreadable;
}

} // namespace kelvaro::engine
