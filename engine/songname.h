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
class Folder;

enum class Numbering : int {
    None = 0,        // 不在歌名后加数字
    FromOldName = 1, // 采用原文件名后两位数字
    Sequence = 2,    // 电脑顺序编排后两位数字
};

// The song title of the ID3v1 tag of `filepath`, cleaned for a file name, with the mode's number in
// front (serials + 1 for Numbering::Sequence). Returns the empty text on any failure, and the number
// alone for a file without a tag. Text is UTF-8; the file is closed on every path.
std::string get_a_song_name(FileSystem &fs, const std::string &filepath, Numbering mode, std::int64_t serials);

// The two halves of get_a_song_name, for callers that keep titles between passes.
// The cleaned title of the file of `size` bytes open in the read slot: empty when it has no tag; the
// errno when a read fails.
SysResult<std::string> readSongTitle(FileSystem &fs, std::int64_t size);
// `title` with the mode's number in front.
std::string numberedSongName(const std::string &title, const std::string &filepath, Numbering mode,
                             std::int64_t serials);
// The number alone.
std::string songNumber(const std::string &filepath, Numbering mode, std::int64_t serials);

// Trims a raw title read (code-page-936 bytes) to the characters inside the 30-byte field and before
// the first NUL. Never fails.
std::string CutSpace(std::string_view x);

// Removes every "?", ":" and "*". Never fails.
std::string CutErrChar(std::string_view x);

// Drops trailing characters of code 0..32 (NUL, controls, space). Never fails.
std::string cut_right_space(std::string_view in_string);
// How many bytes of `text` cut_right_space keeps, for callers that trim in place.
std::size_t rightSpaceEnd(std::string_view text);

} // namespace kelvaro::engine

#endif
