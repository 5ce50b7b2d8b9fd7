// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_CODEPAGE_H
#define KELVARO_ENGINE_CODEPAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::engine {

// The double-byte code pages tags are written in. Both lead a double-byte character with a byte 0x81..0xFE, so a
// field is cut into characters the same way whichever it is.
enum class CodePage : std::uint8_t {
    Gbk,  // code page 936, Simplified Chinese
    Big5, // Traditional Chinese, as code page 950 has it (the euro and the ETEN additions included)
};

// Decodes `bytes` to UTF-8. Undefined characters and a lead byte ending the data become U+FFFD; never fails.
std::string decode(CodePage page, std::string_view bytes);

// The same, or nothing when any character is not one the code page defines (a lead byte ending the data included).
std::optional<std::string> decodeStrict(CodePage page, std::string_view bytes);

// Whether every character of `bytes` is one the code page defines: decodeStrict without the text.
bool isDefinedIn(CodePage page, std::string_view bytes);

// Whether `bytes` holds a byte above 0x7F: only then can two code pages read it differently.
bool hasHighBytes(std::string_view bytes);

} // namespace kelvaro::engine

#endif
