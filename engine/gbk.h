// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_GBK_H
#define KELVARO_ENGINE_GBK_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::engine {

// A byte 0x81..0xFE starts a double-byte character together with the byte after it.
constexpr bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

struct GbkSpan
{
    std::size_t bytes = 0; // bytes the characters take
    std::size_t chars = 0; // characters formed; below n only when the data ran out
    bool doubleByte = false;
};

// Forms up to n code-page-936 characters from the start of `bytes`. A lead byte that ends the
// data still counts as one character.
GbkSpan takeGbkChars(std::string_view bytes, std::size_t n);

// Decodes code page 936 to UTF-8. Undefined pairs and a lead byte ending the data become U+FFFD;
// never fails.
std::string decodeGbk(std::string_view bytes);

// The same, or nothing when any character is not one that code page 936 defines (a lead byte ending the
// data included).
std::optional<std::string> decodeGbkStrict(std::string_view bytes);

// Length of the valid UTF-8 character at byte i of `text`, or 0 when the bytes there are not one.
std::size_t utf8CharLength(std::string_view text, std::size_t i);

// Replaces every byte sequence that is not valid UTF-8 by U+FFFD, so that any file name can be shown.
std::string toValidUtf8(std::string_view text);

bool isValidUtf8(std::string_view text);

// How a file or folder name is shown everywhere: as it is when it is valid UTF-8, otherwise decoded as
// code page 936 (names from Chinese Windows machines), where only what fits neither becomes U+FFFD.
std::string displayName(std::string_view bytes);

// A path shown name by name: each of its names is shown on its own (displayName), so a GBK folder below a
// UTF-8 one reads right.
std::string displayPath(std::string_view path);

} // namespace kelvaro::engine

#endif
