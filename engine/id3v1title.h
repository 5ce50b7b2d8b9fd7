// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_ID3V1TITLE_H
#define KELVARO_ENGINE_ID3V1TITLE_H

#include "engine/result.h"
#include "engine/songtitle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

class ReadSlot;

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
