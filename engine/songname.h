// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SONGNAME_H
#define KELVARO_ENGINE_SONGNAME_H

#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

class FileSystem;

enum class Numbering : int {
    None = 0,        // 不在歌名后加数字
    FromOldName = 1, // 采用原文件名后两位数字
    Sequence = 2,    // 电脑顺序编排后两位数字
};

enum class TitleKind {
    Title,   // a title to name the file by
    NoTag,   // the file has no tag
    Empty,   // the tag's title is empty once cleaned
    NotText, // the title holds a character code page 936 does not define, or a control character
};

struct SongTitle
{
    std::string text; // UTF-8, cleaned for a file name; empty unless kind is Title
    TitleKind kind = TitleKind::NoTag;

    friend bool operator==(const SongTitle &, const SongTitle &) = default;
};

// The song title of the ID3v1 tag of `filepath`, cleaned for a file name, with the mode's number in
// front (serials + 1 for Numbering::Sequence). Returns the empty text on any failure, and the number
// alone for a file without a title. Text is UTF-8; the file is closed on every path.
std::string get_a_song_name(FileSystem &fs, const std::string &filepath, Numbering mode, std::int64_t serials);

// The title of the file of `size` bytes open in the read slot; the errno when a read fails, ENODATA for a
// file too short to be searched.
SysResult<SongTitle> readSongTitle(FileSystem &fs, std::int64_t size);
// A title read as code-page-936 bytes, cleaned: CutErrChar, and no title when it is not text.
SongTitle titleFromGbk(std::string_view bytes);
// A title already decoded to UTF-8, cleaned the same way.
SongTitle titleFromText(std::string text);

// The number the mode puts in front of the title of the file `name` in `folderPath`: for
// Numbering::FromOldName the two characters before ".mp3" as the name is shown, in UTF-8.
std::string songNumber(std::string_view folderPath, std::string_view name, Numbering mode, std::int64_t serials);

// Trims a raw title read (code-page-936 bytes) to the characters inside the 30-byte field and before
// the first NUL; a double-byte character begun by the field's last byte is dropped. Never fails.
std::string CutSpace(std::string_view x);

// Removes every "?", ":" and "*". Never fails.
std::string CutErrChar(std::string_view x);

// Drops trailing characters of code 0..32 (NUL, controls, space). Never fails.
std::string cut_right_space(std::string_view in_string);
// How many bytes of `text` cut_right_space keeps, for callers that trim in place.
std::size_t rightSpaceEnd(std::string_view text);

} // namespace kelvaro::engine

#endif
