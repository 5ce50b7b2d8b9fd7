// SPDX-License-Identifier: MIT
#include "engine/gbk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iconv.h>
#include <optional>
#include <vector>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// One converter per thread, opened on first use and kept: opening is far dearer than a title.
class Cp936Decoder
{
public:
    Cp936Decoder() : m_cd(iconv_open("UTF-8", "CP936")) {}
    ~Cp936Decoder()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Cp936Decoder(const Cp936Decoder &) = delete;
    Cp936Decoder &operator=(const Cp936Decoder &) = delete;

    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own failure value
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; false (with `out` unspecified) when any character is not defined.
    bool convert(std::string_view in, std::string &out)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 3 + 4);
        char *inPtr = const_cast<char *>(in.data());
        std::size_t inLeft = in.size();
        char *outPtr = out.data();
        std::size_t outLeft = out.size();
        const std::size_t rc = iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (rc == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        out.resize(out.size() - outLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

Cp936Decoder &decoder()
{
    thread_local Cp936Decoder instance;
    return instance;
}

// Each character's UTF-8 form, converted once and kept for every thread: a converter call costs more than
// everything else the reader does for a title, an album's titles share their characters, and a preview may read on
// dozens of threads. Two threads that convert the same character at once store the same entry.
class CharCache
{
public:
    // `character`: one byte 0x80..0xFF that leads nothing, or a lead byte and the byte after it. Clears
    // `allDefined` when code page 936 does not define it.
    std::string_view get(std::string_view character, bool &allDefined, std::array<char, 4> &bytes)
    {
        std::atomic<std::uint64_t> &slot = m_entries[keyOf(character)];
        std::uint64_t entry = slot.load(std::memory_order_relaxed);
        if (entry == 0) {
            entry = converted(character);
            slot.store(entry, std::memory_order_relaxed);
        }
        // An entry: its UTF-8 bytes in the low four bytes, their count in the fifth, whether defined in the sixth.
        const auto size = static_cast<std::size_t>((entry >> 32) & 0xFF);
        allDefined = allDefined && ((entry >> 40) & 1) != 0;
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((entry >> (8 * i)) & 0xFF);
        return {bytes.data(), size};
    }

private:
    static std::size_t keyOf(std::string_view character)
    {
        const auto first = static_cast<unsigned char>(character[0]);
        return character.size() == 1 ? first : 256 + (first - 0x81) * 256 + static_cast<unsigned char>(character[1]);
    }

    static std::uint64_t converted(std::string_view character)
    {
        std::string piece;
        std::string_view utf8 = kReplacement;
        const bool defined =
            decoder().valid() && decoder().convert(character, piece) && !piece.empty() && piece.size() <= 4;
        if (defined)
            utf8 = piece;
        std::uint64_t entry = std::uint64_t(utf8.size()) << 32 | std::uint64_t(defined ? 1 : 0) << 40;
        for (std::size_t i = 0; i < utf8.size(); ++i)
            entry |= std::uint64_t(static_cast<unsigned char>(utf8[i])) << (8 * i);
        return entry;
    }

    std::vector<std::atomic<std::uint64_t>> m_entries = std::vector<std::atomic<std::uint64_t>>(256 + 126 * 256);
};

CharCache &charCache()
{
    static CharCache instance;
    return instance;
}

// Decodes character by character, so that each undefined character costs one replacement only. Clears
// `allDefined` at the first character code page 936 does not define.
std::string decodeEachChar(std::string_view bytes, bool &allDefined)
{
    std::string result;
    result.reserve(bytes.size() * 2);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            result.push_back(static_cast<char>(lead));
            ++pos;
            continue;
        }
        const std::size_t len = isLeadByte(lead) ? 2 : 1;
        if (pos + len <= bytes.size()) {
            std::array<char, 4> utf8{};
            result += charCache().get(bytes.substr(pos, len), allDefined, utf8);
        } else {
            result += kReplacement;
            allDefined = false;
        }
        pos += len;
    }
    return result;
}

} // namespace

GbkSpan takeGbkChars(std::string_view bytes, std::size_t n)
{
    GbkSpan span;
    while (span.chars < n && span.bytes < bytes.size()) {
        if (isLeadByte(static_cast<unsigned char>(bytes[span.bytes]))) {
            span.doubleByte = true;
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
    // A stateless code page: a text decodes as its characters do one by one.
    bool allDefined = true;
    return decodeEachChar(bytes, allDefined);
}

std::optional<std::string> decodeGbkStrict(std::string_view bytes)
{
    bool allDefined = true;
    std::string text = decodeEachChar(bytes, allDefined);
    if (!allDefined)
        return std::nullopt;
    return text;
}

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
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) ? len : 0;
}

std::string toValidUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8CharLength(text, i);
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
    return isValidUtf8(bytes) ? std::string(bytes) : decodeGbk(bytes);
}

std::string displayPath(std::string_view path)
{
    if (isValidUtf8(path))
        return std::string(path);
    std::string shown;
    shown.reserve(path.size() * 2);
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        shown += displayName(path.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return shown;
        shown += '/';
        start = slash + 1;
    }
}

} // namespace kelvaro::engine
