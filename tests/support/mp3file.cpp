// SPDX-License-Identifier: MIT
#include "tests/support/mp3file.h"

#include <iconv.h>
#include <stdexcept>

namespace kelvaro::testing {

// Uses one iconv call into a fixed buffer, then trims the buffer to what was written. The
// converter is closed before either throw, and empty input gives empty output.
std::string encoded(std::string_view utf8, const char *encoding)
{
    iconv_t cd = iconv_open(encoding, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("no converter to ") + encoding);
    std::string in(utf8);
    // Leaves room for up to four output bytes per input byte, plus a little slack.
    std::string out(in.size() * 4 + 4, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        throw std::runtime_error(std::string("text has no ") + encoding + " form");
    out.resize(out.size() - outLeft);
    return out;
}

std::string gbk(std::string_view utf8)
{
    return encoded(utf8, "CP936");
}

// substr cuts a title longer than 30 bytes, and resize pads a shorter one with `pad`.
std::string titleField(std::string_view title, char pad)
{
    std::string field(title.substr(0, 30));
    field.resize(30, pad);
    return field;
}

std::string mp3WithoutTag(std::size_t audioBytes)
{
    std::string audio;
    audio.reserve(audioBytes);
    for (std::size_t i = 0; i < audioBytes; ++i)
        audio.push_back(static_cast<char>(i % 4 == 0 ? 0xFF : 0x11 + (i % 7)));
    return audio;
}

std::string mp3WithTag(std::string_view field, std::size_t audioBytes, char rest)
{
    if (field.size() != 30)
        throw std::invalid_argument("title field must be 30 bytes");
    std::string data = mp3WithoutTag(audioBytes);
    data += "TAG";
    data += field;
    // The 95 bytes after "TAG" and the title: year, artist, album, comment and genre.
    data.append(128 - 3 - 30, rest);
    return data;
}

namespace {

std::string littleEndian32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return bytes;
}

// The 32 bytes that open (`isHeader`) or close an APEv2 tag.
std::string apeHeaderOrFooter(std::uint32_t size, bool withHeader, bool isHeader)
{
    // Bit 31 marks a tag that has a header, and bit 29 marks this block as the header; 2000 is the
    // version field.
    const std::uint32_t flags = (withHeader ? 1u << 31 : 0) | (isHeader ? 1u << 29 : 0);
    return "APETAGEX" + littleEndian32(2000) + littleEndian32(size) + littleEndian32(1) + littleEndian32(flags) +
           std::string(8, '\0');
}

} // namespace

// An item is the value length, the item flags (0), "Title", a NUL and the value. The size counts
// the item and the 32-byte footer but not the header; "Song" gives 18 + 32 = 50. A negative
// `sizeDelta` below that wraps in the uint32 conversion.
std::string apeTag(std::string_view title, bool withHeader, std::int64_t sizeDelta)
{
    const std::string item = littleEndian32(std::uint32_t(title.size())) + littleEndian32(0) + "Title" +
                             std::string(1, '\0') + std::string(title);
    const auto size = std::uint32_t(std::int64_t(item.size() + 32) + sizeDelta);
    std::string tag = withHeader ? apeHeaderOrFooter(size, true, true) : std::string();
    return tag + item + apeHeaderOrFooter(size, withHeader, false);
}

} // namespace kelvaro::testing
