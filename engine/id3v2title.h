// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_ID3V2TITLE_H
#define KELVARO_ENGINE_ID3V2TITLE_H

#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::engine {

class ReadSlot;

// The title of an ID3v2 tag, left undecoded where the tag leaves the character set open.
struct Id3v2Title
{
    enum class Encoding {
        Latin1,  // `bytes` are the frame's bytes as stored: GBK in the files this tool is for, Latin-1 as the
                 // frame declares where they are not GBK text
        Unicode, // the tag said UTF-16 or UTF-8; `bytes` are that text as UTF-8
    };

    Encoding encoding = Encoding::Latin1;
    std::string bytes; // never empty

    friend bool operator==(const Id3v2Title &, const Id3v2Title &) = default;
};

// The flags this reader reads, named as the tag versions name them.
namespace id3v2flags {
// The tag header's flag byte.
inline constexpr std::uint8_t kUnsynchronised = 0x80; // 2.2 and 2.3: the whole tag; 2.4: every frame
inline constexpr std::uint8_t kExtendedHeader = 0x40; // in 2.2: a compressed tag
inline constexpr std::uint8_t kFooter = 0x10;         // 2.4
// A frame header's two flag bytes, the first one high. 2.2 frames have none.
inline constexpr std::uint16_t kCompressed23 = 0x0080;
inline constexpr std::uint16_t kEncrypted23 = 0x0040;
inline constexpr std::uint16_t kGrouped23 = 0x0020;
inline constexpr std::uint16_t kGrouped24 = 0x0040;
inline constexpr std::uint16_t kCompressed24 = 0x0008;
inline constexpr std::uint16_t kEncrypted24 = 0x0004;
inline constexpr std::uint16_t kUnsynchronised24 = 0x0002;
inline constexpr std::uint16_t kDataLength24 = 0x0001;
} // namespace id3v2flags

// The first read takes this much of the file: the tag header and, in most files, the title frame. More costs
// every file without a tag a longer copy.
inline constexpr std::size_t kId3v2FirstRead = 1024;
// A read past the first takes this much of the tag from where the frames are walked on, so that the small
// frames after a cover, or after the first read, come in one read and not in one read each.
inline constexpr std::size_t kId3v2ReadAhead = 8192;
// Of a title frame no more than this is read, and the title must end within it: four times what a title that
// fills the longest file name (255 bytes) takes as UTF-16, unsynchronised, after a group symbol and a data length.
inline constexpr std::size_t kId3v2MaxTitleBytes = 4096;
// Frames walked before giving up. Real tags hold one frame per kind of data and a few repeated ones (TXXX, COMM,
// PRIV, APIC): tens of frames; a podcast's chapter list, one CHAP frame a chapter, a few hundred.
inline constexpr std::size_t kId3v2MaxFrames = 1024;

// How the reader takes the file in. Tests and the fuzzer vary it: it changes how often the file is read,
// never what is found.
struct Id3v2Reads
{
    std::size_t first = kId3v2FirstRead; // never fewer than the tag header's 10
    std::size_t ahead = kId3v2ReadAhead; // at least 1
};

// The title frame (TIT2, TT2 in version 2.2) of the ID3v2 tag at the start of the file of `size` bytes open in
// `file`, found by walking the frames up to it wherever it lies in the tag: nullopt when the file has no
// tag, no title frame among its first kId3v2MaxFrames frames, an empty title or one that does not end within
// kId3v2MaxTitleBytes, or a damaged, compressed or encrypted one; the errno when a read fails. After the first
// read, each frame walked costs at most two reads of kId3v2ReadAhead and one of four bytes (most frames none),
// the title's bytes at most one more; a tag unsynchronised as a whole (2.2, 2.3), whose frames cannot be stepped
// over unread, is read straight through up to the title's end.
SysResult<std::optional<Id3v2Title>> readId3v2Title(ReadSlot &file, std::int64_t size);

// The same, taking the file in as `reads` says. Fails as readId3v2Title.
SysResult<std::optional<Id3v2Title>> readId3v2Title(ReadSlot &file, std::int64_t size, Id3v2Reads reads);

// Latin-1 bytes as UTF-8, or nullopt when they hold a C1 control character (0x80 to 0x9F), which no Latin-1
// text holds. Control characters below 0x20 are kept for the title's own cleaning to judge.
std::optional<std::string> latin1Text(std::string_view bytes);

} // namespace kelvaro::engine

#endif
