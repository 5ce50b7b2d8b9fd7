// SPDX-License-Identifier: MIT
// Splitting code-page-936 text into characters and turning bytes into text that can be shown. Besides
// crashes it checks that every text made for showing is valid UTF-8, that valid UTF-8 passes unchanged,
// and that the splitting and the UTF-8 test agree with slower readings of the same rules.
#include "engine/gbk.h"
#include "fuzz/check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using namespace kelvaro::engine;

namespace {

// Length of the well-formed UTF-8 sequence at byte i, or 0: the table of well-formed byte sequences
// read row by row, instead of the engine's decoding of the code point.
std::size_t wellFormedLength(std::string_view text, std::size_t i)
{
    struct Row
    {
        unsigned char first[2];
        unsigned char second[2];
        std::size_t length;
    };
    static constexpr Row rows[] = {
        {{0x00, 0x7F}, {0x00, 0x00}, 1}, {{0xC2, 0xDF}, {0x80, 0xBF}, 2}, {{0xE0, 0xE0}, {0xA0, 0xBF}, 3},
        {{0xE1, 0xEC}, {0x80, 0xBF}, 3}, {{0xED, 0xED}, {0x80, 0x9F}, 3}, {{0xEE, 0xEF}, {0x80, 0xBF}, 3},
        {{0xF0, 0xF0}, {0x90, 0xBF}, 4}, {{0xF1, 0xF3}, {0x80, 0xBF}, 4}, {{0xF4, 0xF4}, {0x80, 0x8F}, 4},
    };
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (const Row &row : rows) {
        if (at(i) < row.first[0] || at(i) > row.first[1])
            continue;
        if (row.length == 1)
            return 1;
        if (i + row.length > text.size() || at(i + 1) < row.second[0] || at(i + 1) > row.second[1])
            return 0;
        for (std::size_t k = 2; k < row.length; ++k)
            if (at(i + k) < 0x80 || at(i + k) > 0xBF)
                return 0;
        return row.length;
    }
    return 0;
}

bool wellFormed(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = wellFormedLength(text, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t codePoints(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void checkTake(std::string_view data)
{
    const std::size_t all = takeGbkChars(data, std::numeric_limits<std::size_t>::max()).chars;
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{30}, all / 2, all,
                          data.size() + 1}) {
        const GbkSpan span = takeGbkChars(data, n);
        KELVARO_CHECK(span.bytes <= data.size());
        KELVARO_CHECK(span.chars <= n);
        KELVARO_CHECK(span.chars == n || span.bytes == data.size());
        KELVARO_CHECK(span.chars <= span.bytes && span.bytes <= 2 * span.chars);
        KELVARO_CHECK(span.doubleByte || span.bytes == span.chars);

        // Walking the bytes one character at a time finds the same end.
        std::size_t pos = 0;
        std::size_t chars = 0;
        bool doubleByte = false;
        for (; chars < n && pos < data.size(); ++chars) {
            const bool lead = isLeadByte(static_cast<unsigned char>(data[pos]));
            doubleByte = doubleByte || lead;
            pos += lead && pos + 1 < data.size() ? 2 : 1;
        }
        KELVARO_CHECK(span.bytes == pos && span.chars == chars && span.doubleByte == doubleByte);
    }
}

void checkDecode(std::string_view data)
{
    const std::string text = decodeGbk(data);
    KELVARO_CHECK(wellFormed(text));
    // One character in, one character out: undefined ones become U+FFFD, nothing is dropped or merged.
    KELVARO_CHECK(codePoints(text) == takeGbkChars(data, data.size()).chars);
    if (std::none_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        KELVARO_CHECK(text == data);

    // The code page keeps no state: a text decodes as its halves do, split between two characters.
    const std::size_t split = takeGbkChars(data, takeGbkChars(data, data.size()).chars / 2).bytes;
    KELVARO_CHECK(text == decodeGbk(data.substr(0, split)) + decodeGbk(data.substr(split)));
}

void checkUtf8(std::string_view data)
{
    const bool valid = isValidUtf8(data);
    KELVARO_CHECK(valid == wellFormed(data));
    for (std::size_t i = 0; i < data.size(); ++i)
        KELVARO_CHECK(utf8CharLength(data, i) == wellFormedLength(data, i));

    const std::string repaired = toValidUtf8(data);
    KELVARO_CHECK(wellFormed(repaired));
    KELVARO_CHECK((repaired == data) == valid);
    KELVARO_CHECK(toValidUtf8(repaired) == repaired);

    const std::string shown = displayName(data);
    KELVARO_CHECK(wellFormed(shown));
    KELVARO_CHECK(shown == (valid ? std::string(data) : decodeGbk(data)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkTake(bytes);
    checkDecode(bytes);
    checkUtf8(bytes);
    return 0;
}
