// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SONGTITLE_H
#define KELVARO_ENGINE_SONGTITLE_H

#include "engine/codepage.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro::engine {

enum class TitleKind {
    Title,       // a title to name the file by
    NoTag,       // the file has no tag
    Empty,       // the tag's title is empty once cleaned
    NotText,     // the title holds a character its code page does not define, or a control character
    OnlyInId3v2, // no ID3v1 tag, but the ID3v2 tag has a title, which the setting left unread
};

// A song title as a file name can take it, whichever tag it came from.
struct SongTitle
{
    std::string text; // UTF-8, cleaned for a file name; empty unless kind is Title
    TitleKind kind = TitleKind::NoTag;

    friend bool operator==(const SongTitle &, const SongTitle &) = default;
};

// A title read as bytes of `page`, cleaned: CutErrChar, and no title when it is not text.
SongTitle titleFromCodePage(std::string_view bytes, CodePage page);
// The same for code-page-936 bytes.
SongTitle titleFromGbk(std::string_view bytes);
// A title already decoded to UTF-8, cleaned the same way.
SongTitle titleFromText(std::string text);

// Removes every "?", ":" and "*". Never fails.
std::string CutErrChar(std::string_view x);

// Drops trailing characters of code 0..32 (NUL, controls, space). Never fails.
std::string cut_right_space(std::string_view in_string);
// How many bytes of `text` cut_right_space keeps, for callers that trim in place.
std::size_t rightSpaceEnd(std::string_view text);

} // namespace kelvaro::engine

#endif
