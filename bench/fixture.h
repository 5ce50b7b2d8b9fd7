// SPDX-License-Identifier: MIT
#ifndef KELVARO_BENCH_FIXTURE_H
#define KELVARO_BENCH_FIXTURE_H

#include "engine/session.h"

#include <cstddef>
#include <string>

namespace kelvaro::bench {

// The path of a folder under KELVARO_BENCH_DATA_DIR that holds `count` generated MP3 files named
// 0001.mp3, 0002.mp3, ... (four digits, more when `count` needs them) and nothing else. Each file is
// 4096 bytes: frame-like filler audio, then a 128-byte ID3v1 tag whose title is Chinese text in GBK
// (NUL- or space-padded, some filling all 30 bytes). The folder is built on the first call and reused
// by later calls and runs once it is complete; a half-built folder is built again. Throws
// std::runtime_error when it cannot be built.
std::string mp3Folder(std::size_t count);

// The same kind of folder, whose tags hold fifty Traditional Chinese songs (title, singer and album) in Big5.
std::string big5Folder(std::size_t count);

// The same files in a folder of their own, each with an ID3v2.3 tag in front as taggers write it: the title as
// Latin-1 text holding the GBK bytes of the ID3v1 title, the artist likewise, and 1024 bytes of padding.
std::string id3v2Folder(std::size_t count);

// Reads every file of `folder` once, so that timing starts from a warm page cache. Call it just before
// the timed loop: the cache cools within minutes. Throws std::runtime_error when the folder cannot be read.
void warm(const std::string &folder);

// A session on the warmed folder of `count` generated files (mp3Folder, then warm), not yet scanned.
engine::Session warmSession(std::size_t count);

} // namespace kelvaro::bench

#endif
