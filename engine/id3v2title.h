// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_ID3V2TITLE_H
#define KELVARO_ENGINE_ID3V2TITLE_H

#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvaro::engine {

class FileSystem;

// The title of an ID3v2 tag, left undecoded where the tag leaves the character set open.
struct Id3v2Title
{
    enum class Encoding {
        Latin1,  // `bytes` are the frame's bytes as stored: GBK in the files this tool is for, so only the GBK
                 // rule may decode them
        Unicode, // the tag said UTF-16 or UTF-8; `bytes` are that text as UTF-8
    };

    Encoding encoding = Encoding::Latin1;
    std::string bytes; // never empty

    friend bool operator==(const Id3v2Title &, const Id3v2Title &) = default;
};

// The first read takes this much of the file: the tag header and, in most files, the title frame. More costs
// every file without a tag a longer copy.
inline constexpr std::size_t kId3v2FirstRead = 1024;
// No more of a tag than this is ever read: a title further in is not found.
inline constexpr std::size_t kId3v2MaxTagBytes = std::size_t(4) << 20;

// The title frame (TIT2, TT2 in version 2.2) of the ID3v2 tag at the start of the file of `size` bytes open in
// the read slot, found in at most two reads within the file and the tag: nullopt when the file has no tag, no
// title frame, an empty title, or a damaged, compressed or encrypted one; the errno when a read fails.
SysResult<std::optional<Id3v2Title>> readId3v2Title(FileSystem &fs, std::int64_t size);

// The same with a first read of `firstRead` bytes (never fewer than the tag header's 10). Tests and the fuzzer
// vary it: it changes how often the file is read, never what is found. Fails as readId3v2Title.
SysResult<std::optional<Id3v2Title>> readId3v2Title(FileSystem &fs, std::int64_t size, std::size_t firstRead);

} // namespace kelvaro::engine

#endif
