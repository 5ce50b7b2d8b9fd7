// SPDX-License-Identifier: MIT
#include "engine/gbk.h"

#include "engine/codepage.h"

#include <algorithm>
#include <optional>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

GbkSpan takeGbkChars(std::string_view bytes, std::size_t n)
{
    GbkSpan span;
    // Stops at n characters or at the end of the data. For example, "\x81\x40A" with n = 2 gives
    // bytes 3, chars 2 and doubleByte true.
    while (span.chars < n && span.bytes < bytes.size()) {
        if (isLeadByte(static_cast<unsigned char>(bytes[span.bytes]))) {
            span.doubleByte = true;
            // The clamp lets a lead byte that ends the data still count as a character without
            // passing the end.
            span.bytes = std::min(span.bytes + 2, bytes.size());
        } else {
            ++span.bytes;
        }
        ++span.chars;
    }
    return span;
}

std::string decodeGbk(std::string_view bytes)
{
    return decode(CodePage::Gbk, bytes);
}

std::optional<std::string> decodeGbkStrict(std::string_view bytes)
{
    return decodeStrict(CodePage::Gbk, bytes);
}

// Requires i < text.size(). Each branch sets the length and the smallest code point that length
// may carry, so overlong forms such as E0 80 80 (code point 0) are rejected by `min`. C0, C1 and
// F5..FF never start a character.
std::size_t utf8CharLength(std::string_view text, std::size_t i)
{
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    char32_t min = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size())
        return 0;
    // 0x7F >> len keeps the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Code points past U+10FFFF and UTF-16 surrogates are rejected; for example, ED A0 80 decodes
    // to 0xD800.
    return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) ? len : 0;
}

std::string toValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8CharLength(text, i);
        // Only one byte is skipped, so each stray byte becomes its own U+FFFD and decoding picks
        // up again at the next byte.
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) { // most of a file name
            ++i;
            continue;
        }
        const std::size_t len = utf8CharLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string displayName(std::string_view bytes)
{
    // A name is decoded as code page 936 only when it is not valid UTF-8, so valid UTF-8 is never
    // reinterpreted.
    return isValidUtf8(bytes) ? std::string(bytes) : decodeGbk(bytes);
}

std::string displayPath(std::string_view path)
{
    if (isValidUtf8(path))
        return std::string(path);
    std::string shown;
    shown.reserve(path.size() * 2);
    for (std::size_t start = 0;;) {
        // On the last name `slash` is npos, and substr clamps the length to the rest of the path.
        // Empty names around leading or doubled slashes are kept, so every '/' stays in place.
        const std::size_t slash = path.find('/', start);
        shown += displayName(path.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return shown;
        shown += '/';
        start = slash + 1;
    }
}

} // namespace kelvaro::engine
