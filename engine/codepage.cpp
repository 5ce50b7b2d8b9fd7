// SPDX-License-Identifier: MIT
#include "engine/codepage.h"

#include "engine/gbk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iconv.h>
#include <vector>

namespace kelvaro::engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// glibc's CP950 is another name for its BIG5, which holds code page 950's euro and ETEN additions.
const char *iconvName(CodePage page)
{
    return page == CodePage::Big5 ? "BIG5" : "CP936";
}

// glibc gives Big5's areas for each user's own characters as private-use code points, where it refuses those of
// code page 936: in either they are no text anyone else can read.
bool isPrivateUse(std::string_view utf8)
{
    // U+E000..U+F8FF: EE 80 80 .. EF A3 BF
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const auto second = utf8.size() > 1 ? static_cast<unsigned char>(utf8[1]) : 0;
    return utf8.size() == 3 && (lead == 0xEE || (lead == 0xEF && second <= 0xA3));
}

// One converter per thread and code page, opened on first use and kept: opening is far dearer than a title.
class Decoder
{
public:
    explicit Decoder(CodePage page) : m_cd(iconv_open("UTF-8", iconvName(page))) {}
    ~Decoder()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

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

Decoder &decoder(CodePage page)
{
    thread_local Decoder gbk(CodePage::Gbk);
    thread_local Decoder big5(CodePage::Big5);
    return page == CodePage::Big5 ? big5 : gbk;
}

// Each character's UTF-8 form, converted once and kept for every thread: a converter call costs more than
// everything else the reader does for a title, an album's titles share their characters, and a preview may read on
// dozens of threads. Two threads that convert the same character at once store the same entry.
class CharCache
{
public:
    explicit CharCache(CodePage page) : m_page(page) {}

    // `character`: one byte 0x80..0xFF that leads nothing, or a lead byte and the byte after it. Clears
    // `allDefined` when the code page does not define it.
    std::string_view get(std::string_view character, bool &allDefined, std::array<char, 4> &bytes)
    {
        const std::uint64_t entry = entryOf(character);
        // An entry: its UTF-8 bytes in the low four bytes, their count in the fifth, whether defined in the sixth.
        const auto size = static_cast<std::size_t>((entry >> 32) & 0xFF);
        allDefined = allDefined && isDefined(entry);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((entry >> (8 * i)) & 0xFF);
        return {bytes.data(), size};
    }

    bool defined(std::string_view character) { return isDefined(entryOf(character)); }

private:
    static bool isDefined(std::uint64_t entry) { return ((entry >> 40) & 1) != 0; }

    std::uint64_t entryOf(std::string_view character)
    {
        std::atomic<std::uint64_t> &slot = m_entries[keyOf(character)];
        std::uint64_t entry = slot.load(std::memory_order_relaxed);
        if (entry == 0) {
            entry = converted(character);
            slot.store(entry, std::memory_order_relaxed);
        }
        return entry;
    }

    static std::size_t keyOf(std::string_view character)
    {
        const auto first = static_cast<unsigned char>(character[0]);
        return character.size() == 1 ? first : 256 + (first - 0x81) * 256 + static_cast<unsigned char>(character[1]);
    }

    std::uint64_t converted(std::string_view character) const
    {
        std::string piece;
        std::string_view utf8 = kReplacement;
        Decoder &converter = decoder(m_page);
        const bool defined = converter.valid() && converter.convert(character, piece) && !piece.empty() &&
                             piece.size() <= 4 && !isPrivateUse(piece);
        if (defined)
            utf8 = piece;
        std::uint64_t entry = std::uint64_t(utf8.size()) << 32 | std::uint64_t(defined ? 1 : 0) << 40;
        for (std::size_t i = 0; i < utf8.size(); ++i)
            entry |= std::uint64_t(static_cast<unsigned char>(utf8[i])) << (8 * i);
        return entry;
    }

    CodePage m_page;
    std::vector<std::atomic<std::uint64_t>> m_entries = std::vector<std::atomic<std::uint64_t>>(256 + 126 * 256);
};

CharCache &charCache(CodePage page)
{
    static CharCache gbk(CodePage::Gbk);
    static CharCache big5(CodePage::Big5);
    return page == CodePage::Big5 ? big5 : gbk;
}

// Bytes of the character at `pos`; a lead byte that ends the data is a character of one byte, never defined.
std::size_t charBytes(std::string_view bytes, std::size_t pos)
{
    return isLeadByte(static_cast<unsigned char>(bytes[pos])) ? 2 : 1;
}

// Decodes character by character, so that each undefined character costs one replacement only. Clears
// `allDefined` at the first character the code page does not define.
std::string decodeEachChar(CodePage page, std::string_view bytes, bool &allDefined)
{
    CharCache &cache = charCache(page);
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
        const std::size_t len = charBytes(bytes, pos);
        if (pos + len <= bytes.size()) {
            std::array<char, 4> utf8{};
            result += cache.get(bytes.substr(pos, len), allDefined, utf8);
        } else {
            result += kReplacement;
            allDefined = false;
        }
        pos += len;
    }
    return result;
}

} // namespace

std::string decode(CodePage page, std::string_view bytes)
{
    // A stateless code page: a text decodes as its characters do one by one.
    bool allDefined = true;
    return decodeEachChar(page, bytes, allDefined);
}

std::optional<std::string> decodeStrict(CodePage page, std::string_view bytes)
{
    bool allDefined = true;
    std::string text = decodeEachChar(page, bytes, allDefined);
    if (!allDefined)
        return std::nullopt;
    return text;
}

bool isDefinedIn(CodePage page, std::string_view bytes)
{
    CharCache &cache = charCache(page);
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t len = charBytes(bytes, pos);
        if (pos + len > bytes.size() || !cache.defined(bytes.substr(pos, len)))
            return false;
        pos += len;
    }
    return true;
}

bool hasHighBytes(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace kelvaro::engine
