// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_FILETITLE_H
#define KELVARO_ENGINE_FILETITLE_H

#include "engine/codepage.h"
#include "engine/folderencoding.h"
#include "engine/songtitle.h"
#include "engine/tagencoding.h"

#include <optional>

namespace kelvaro::engine {

// What one file's tags gave: its title as the folder is first read, the title Big5 gives where the folder may yet be
// read so, and what its ID3v1 text tells of its code page.
struct FileTitle
{
    SongTitle title;                 // GBK, or Big5 where the setting says every folder is Big5
    std::optional<SongTitle> big5{}; // read under "auto" only, and only where Big5 gives another title
    TextClues clues{};               // empty under "big5", and where the ID3v1 tag was not read

    const SongTitle &readAs(CodePage page) const { return page == CodePage::Big5 && big5 ? *big5 : title; }
};

// How a file's title is read: from which tag first, and in which code page.
struct TitleRules
{
    bool preferId3v2 = false; // a title of the ID3v2 tag comes before the ID3v1 one
    TagEncoding encoding = TagEncoding::Gbk;

    friend bool operator==(const TitleRules &, const TitleRules &) = default;
};

} // namespace kelvaro::engine

#endif
