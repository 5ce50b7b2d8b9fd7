// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_SONGNAME_H
#define KELVARO_ENGINE_SONGNAME_H

#include "engine/numbering.h"

#include <cstdint>
#include <string>

namespace kelvaro::engine {

class FileSystem;

// The song title of the ID3v1 tag of `filepath`, cleaned for a file name, with the mode's number in
// front (serials + 1 for Numbering::Sequence). Returns the empty text on any failure, and the number
// alone for a file without a title. Text is UTF-8; the file is closed on every path.
std::string get_a_song_name(FileSystem &fs, const std::string &filepath, Numbering mode, std::int64_t serials);

} // namespace kelvaro::engine

#endif
