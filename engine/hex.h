// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_HEX_H
#define KELVARO_ENGINE_HEX_H

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::engine {

// Bytes as lower-case hexadecimal, two digits a byte: how names that are not text travel as text.
std::string toHex(std::string_view bytes);
// Appends the same to `out`, for callers that build a line in place.
void appendHex(std::string &out, std::string_view bytes);
// The bytes back; nothing for an odd length or a character that is no hexadecimal digit (either case).
std::optional<std::string> fromHex(std::string_view hex);

} // namespace kelvaro::engine

#endif
