// SPDX-License-Identifier: MIT
#include "cli/text.h"

#include "engine/gbk.h"

#include <algorithm>

namespace kelvaro::cli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

char32_t decodeAt(std::string_view text, std::size_t i, std::size_t len)
{
    auto cp = static_cast<char32_t>(static_cast<unsigned char>(text[i]) & (len == 1 ? 0x7F : 0x7F >> len));
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return cp;
}

bool breaksTheLine(char32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Terminal columns of a character: CJK and full-width forms take two.
std::size_t columns(char32_t cp)
{
    const bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
                      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

namespace {

bool isPlain(std::string_view raw)
{
    return std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Calls take(text, width) for each run of `raw` as shown: runs that stay as they are, and replacements.
template <typename Take> void eachShown(std::string_view raw, Take &&take)
{
    std::string decoded;
    std::string_view valid = raw;
    if (!engine::isValidUtf8(raw)) {
        decoded = engine::displayPath(raw);
        valid = decoded;
    }
    std::size_t runStart = 0;
    std::size_t runWidth = 0;
    for (std::size_t i = 0; i < valid.size();) {
        // Valid UTF-8, so the lead byte tells the length.
        const auto lead = static_cast<unsigned char>(valid[i]);
        // The common cases, printable ASCII and the CJK ideographs of song titles (U+4000 to U+9FFF),
        // break no line and have a known width.
        if (lead >= 0x20 && lead < 0x7F) {
            ++runWidth;
            ++i;
            continue;
        }
        if (lead >= 0xE4 && lead <= 0xE9 && i + 3 <= valid.size()) {
            runWidth += 2;
            i += 3;
            continue;
        }
        const std::size_t len = std::min<std::size_t>(lead < 0x80   ? 1
                                                      : lead < 0xE0 ? 2
                                                      : lead < 0xF0 ? 3
                                                                    : 4,
                                                      valid.size() - i);
        const char32_t cp = decodeAt(valid, i, len);
        if (breaksTheLine(cp)) {
            take(valid.substr(runStart, i - runStart), runWidth);
            take(kReplacement, 1);
            runStart = i + len;
            runWidth = 0;
        } else {
            runWidth += columns(cp);
        }
        i += len;
    }
    take(valid.substr(runStart), runWidth);
}

} // namespace

std::size_t appendShown(std::string &out, std::string_view raw)
{
    // Most names are plain ASCII; they need no decoding.
    if (isPlain(raw)) {
        out += raw;
        return raw.size();
    }
    std::size_t width = 0;
    eachShown(raw, [&](std::string_view piece, std::size_t cols) {
        out += piece;
        width += cols;
    });
    return width;
}

std::size_t shownWidth(std::string_view raw)
{
    if (isPlain(raw))
        return raw.size();
    std::size_t width = 0;
    eachShown(raw, [&](std::string_view, std::size_t cols) { width += cols; });
    return width;
}

Shown shown(std::string_view raw)
{
    Shown result;
    result.width = appendShown(result.text, raw);
    return result;
}

} // namespace kelvaro::cli
