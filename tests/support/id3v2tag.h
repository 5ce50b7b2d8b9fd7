// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_ID3V2TAG_H
#define KELVARO_TESTS_ID3V2TAG_H

#include "engine/id3v2title.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::testing {

// The flags the reader reads, under the names it gives them.
namespace id3v2flags = engine::id3v2flags;

// Every field has a default, so that a test names only those it sets.
struct Id3Frame
{
    std::string id = {};   // "TIT2"; three letters ("TT2") in version 2.2
    std::string data = {}; // what follows the frame header, before any unsynchronisation
    std::uint16_t flags = 0;
    bool unsynchronised = false; // 2.4: this frame's data is unsynchronised and its flag set
    // Damage: written as the size, big-endian, instead of the real one.
    std::optional<std::uint32_t> sizeField = std::nullopt;
};

// In version 2.2 only the flag is written, which there marks a compressed tag.
enum class ExtendedHeader { None, Plain, WithCrc };

struct Id3Tag
{
    int version = 4; // 2, 3 or 4
    std::vector<Id3Frame> frames = {};
    // 2.2 and 2.3: the whole tag after its header; 2.4: the data of each frame, flagged in the tag header only.
    bool unsynchronised = false;
    ExtendedHeader extendedHeader = ExtendedHeader::None;
    bool footer = false;
    std::size_t padding = 0;
    // Damage: declared as the tag's size (synchsafe) instead of the real one.
    std::optional<std::uint32_t> sizeField = std::nullopt;
};

// The tag's bytes, header to footer.
std::string id3v2Tag(const Id3Tag &tag);

// `n` as four synchsafe bytes (seven bits each).
std::string synchsafe(std::uint32_t n);
// Inserts a NUL after every 0xFF that is followed by a byte of 0xE0 or more, by a NUL or by nothing.
std::string unsynchronise(std::string_view bytes);

// UTF-8 to UTF-16, without a byte order mark.
std::string utf16(std::string_view utf8, bool bigEndian);

// A text frame's data: the encoding byte, then `text` as it stands (0 Latin-1, 1 UTF-16 with BOM, 2 UTF-16BE,
// 3 UTF-8).
std::string textData(std::uint8_t encoding, std::string_view text);

// A text frame in one call.
Id3Frame textFrame(std::string id, std::uint8_t encoding, std::string_view text);

} // namespace kelvaro::testing

#endif
