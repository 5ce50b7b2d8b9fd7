// SPDX-License-Identifier: MIT
#include "engine/hex.h"

namespace kelvaro::engine {

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

// Accepts upper and lower case digits alike and returns -1 for any other character.
int valueOf(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

} // namespace

std::string toHex(std::string_view bytes)
{
    std::string out;
    appendHex(out, bytes);
    return out;
}

void appendHex(std::string &out, std::string_view bytes)
{
    const std::size_t at = out.size();
    // The output is grown once and then filled through a pointer, high nibble first. For example,
    // byte 0xAB appends "ab".
    out.resize(at + 2 * bytes.size());
    char *next = out.data() + at;
    for (const char c : bytes) {
        *next++ = kDigits[static_cast<unsigned char>(c) >> 4];
        *next++ = kDigits[static_cast<unsigned char>(c) & 0xF];
    }
}

std::optional<std::string> fromHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    // Each output byte comes from a pair of digits. For example, "0aFf" gives 0x0A and 0xFF, with
    // mixed case allowed.
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = valueOf(hex[2 * i]);
        const int low = valueOf(hex[2 * i + 1]);
        // A single bad digit anywhere discards the whole result rather than returning the bytes
        // decoded so far.
        if (high < 0 || low < 0)
            return std::nullopt;
        out[i] = static_cast<char>(high << 4 | low);
    }
    return out;
}

} // namespace kelvaro::engine
