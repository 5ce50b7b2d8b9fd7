// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_ID3V1TITLE_H
#define KELVARO_ENGINE_ID3V1TITLE_H

#include "engine/result.h"
#include "engine/songtitle.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

class ReadSlot;

// The text fields of a file's ID3v1 tag, raw: views into the bytes read, so it is neither copied nor moved.
struct Id3v1Text
{
    std::string_view title;  // cleaned as CutSpace cleans it
    std::string_view artist; // cut at its first NUL and its trailing blanks, without a character cut in two
    std::string_view album;  // the same

    Id3v1Text() = default;
    Id3v1Text(const Id3v1Text &) = delete;
    Id3v1Text &operator=(const Id3v1Text &) = delete;

    std::array<char, 201> window{}; // the file's last 201 bytes, or those before an APE tag that ends it
};

// Reads the ID3v1 text of the file of `size` bytes open in `file` into `text`: false when there is no tag. The tag's
// place is found as readId3v1Title finds it; the errno when a read fails, ENODATA for a file too short to be searched.
SysResult<bool> readId3v1Text(ReadSlot &file, std::int64_t size, Id3v1Text &text);

// The title of the ID3v1 tag of the file of `size` bytes open in `file`, cleaned: the 30-byte field
// after the standard tag's "TAG", else the first one, among the file's last 201 bytes, or among the 201 bytes
// before an APE tag that ends the file. The errno when a read fails, ENODATA for a file too short to be
// searched.
SysResult<SongTitle> readId3v1Title(ReadSlot &file, std::int64_t size);

// Trims a raw title read (code-page-936 bytes) to the characters inside the 30-byte field and before
// the first NUL; a double-byte character begun by the field's last byte is dropped. Never fails.
std::string CutSpace(std::string_view x);

} // namespace kelvaro::engine

#endif
