// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_TAGENCODING_H
#define KELVARO_ENGINE_TAGENCODING_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvaro::engine {

// Which code page a folder's tags are read in: the setting a user chooses.
enum class TagEncoding : std::uint8_t {
    Gbk,  // Simplified Chinese: every folder as GBK
    Big5, // Traditional Chinese: every folder as Big5
    Auto, // each folder as Big5 when its tags are recognised as Big5, else as GBK
};

// The setting's stored and typed name: "gbk", "big5" or "auto".
constexpr std::string_view tagEncodingName(TagEncoding encoding)
{
    switch (encoding) {
    case TagEncoding::Gbk:
        break;
    case TagEncoding::Big5:
        return "big5";
    case TagEncoding::Auto:
        return "auto";
    }
    return "gbk";
}

// The setting a name stands for; nothing for any other text.
constexpr std::optional<TagEncoding> parseTagEncoding(std::string_view name)
{
    for (const TagEncoding encoding : {TagEncoding::Gbk, TagEncoding::Big5, TagEncoding::Auto})
        if (name == tagEncodingName(encoding))
            return encoding;
    return std::nullopt;
}

} // namespace kelvaro::engine

#endif
