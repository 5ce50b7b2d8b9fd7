// SPDX-License-Identifier: MIT
// Parsed here, not with TagLib: TagLib's byte vectors take a heap allocation for every slice, which cost a
// preview several times what the read itself does, and TagLib 1.13's tag reader loses frames after extended
// headers and footers and inflates compressed frames without a bound.
#include "engine/id3v2title.h"

#include "engine/filesystem.h"
#include "engine/gbk.h"

#include <algorithm>
#include <array>

namespace kelvaro::engine {

namespace {

constexpr std::size_t kHeaderBytes = 10;

using Title = std::optional<Id3v2Title>;

struct TagHeader
{
    unsigned version = 0; // 2, 3 or 4
    bool unsynchronised = false;
    bool extendedHeader = false;
    bool footer = false;
    std::uint32_t size = 0; // after the header, without a footer
};

struct FrameHeader
{
    bool named = false; // padding and damage have no frame name
    bool title = false;
    std::uint64_t size = 0;
    std::uint16_t flags = 0; // both flag bytes, first byte high
};

unsigned byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count)
{
    std::uint32_t n = 0;
    for (std::size_t i = at; i < at + count; ++i)
        n = n << 8 | byteAt(bytes, i);
    return n;
}

std::uint32_t synchsafe(std::string_view bytes, std::size_t at)
{
    std::uint32_t n = 0;
    for (std::size_t i = at; i < at + 4; ++i)
        n = n << 7 | (byteAt(bytes, i) & 0x7F);
    return n;
}

bool isSynchsafe(std::string_view bytes, std::size_t at)
{
    return std::none_of(bytes.begin() + at, bytes.begin() + at + 4, [](char c) { return c & 0x80; });
}

std::string_view upToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// Removes the NUL after every 0xFF, which unsynchronisation put there.
std::string synchronised(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (byteAt(bytes, i) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 up to its first NUL, as UTF-8; nullopt for a byte left over or a surrogate without its partner, and,
// when `cut` (the bytes are the start of a longer frame), for text that runs to their end.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian, bool cut)
{
    // The code unit at byte i; nullopt where less than one is left.
    const auto unit = [&](std::size_t i) -> std::optional<char32_t> {
        if (i + 2 > bytes.size())
            return std::nullopt;
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (first << 8 | second) : (second << 8 | first);
    };
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const std::optional<char32_t> c = unit(i);
        if (!c)
            return std::nullopt;
        if (*c == 0)
            return out;
        if (*c >= 0xDC00 && *c <= 0xDFFF)
            return std::nullopt;
        if (*c >= 0xD800 && *c <= 0xDBFF) {
            i += 2;
            const char32_t low = unit(i).value_or(0);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            appendUtf8(out, 0x10000 + ((*c - 0xD800) << 10) + (low - 0xDC00));
        } else {
            appendUtf8(out, *c);
        }
    }
    if (cut)
        return std::nullopt;
    return out;
}

// The first string of a text frame's fields: an encoding byte, then the text. When `cut`, the fields are the
// start of a longer frame and the string must end within them.
Title firstString(std::string_view fields, bool cut)
{
    if (fields.empty())
        return std::nullopt;
    const std::string_view text = fields.substr(1);
    const std::string_view single = upToNul(text);
    if (cut && (fields[0] == 0 || fields[0] == 3) && single.size() == text.size())
        return std::nullopt;
    std::optional<std::string> unicode;
    switch (fields[0]) {
    case 0:
        return single.empty() ? Title() : Id3v2Title{Id3v2Title::Encoding::Latin1, std::string(single)};
    case 1:
        if (text.starts_with("\xFF\xFE"))
            unicode = fromUtf16(text.substr(2), false, cut);
        else if (text.starts_with("\xFE\xFF"))
            unicode = fromUtf16(text.substr(2), true, cut);
        break;
    case 2:
        unicode = fromUtf16(text, true, cut);
        break;
    case 3:
        if (isValidUtf8(single))
            unicode = std::string(single);
        break;
    }
    if (!unicode)
        return std::nullopt;
    // Some writers put a byte order mark before UTF-16BE and UTF-8 too; it is no part of a file name.
    if (unicode->starts_with("\xEF\xBB\xBF"))
        unicode->erase(0, 3);
    if (unicode->empty())
        return std::nullopt;
    return Id3v2Title{Id3v2Title::Encoding::Unicode, std::move(*unicode)};
}

// The title in the bytes a title frame holds after its header: all of them, or when `cut` the first ones.
Title titleOf(const TagHeader &tag, const FrameHeader &frame, std::string_view stored, bool cut)
{
    using namespace id3v2flags;
    const bool v24 = tag.version == 4;
    const bool compressed = frame.flags & (v24 ? kCompressed24 : kCompressed23);
    const bool encrypted = frame.flags & (v24 ? kEncrypted24 : kEncrypted23);
    if (compressed || encrypted)
        return std::nullopt;
    // 2.4 undoes unsynchronisation frame by frame; earlier versions did it for the whole tag.
    std::string decoded;
    std::string_view fields = stored;
    if (v24 && (tag.unsynchronised || frame.flags & kUnsynchronised24))
        fields = decoded = synchronised(stored);
    // A group symbol, then in 2.4 the data length, come before the text.
    const std::size_t skip =
        (frame.flags & (v24 ? kGrouped24 : kGrouped23) ? 1 : 0) + (v24 && frame.flags & kDataLength24 ? 4 : 0);
    return fields.size() < skip ? Title() : firstString(fields.substr(skip), cut);
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `bytes` start with a 2.3 or 2.4 frame name.
bool startsWithName(std::string_view bytes)
{
    return bytes.size() >= 4 && std::all_of(bytes.begin(), bytes.begin() + 4, isNameChar);
}

bool isFrameId(std::string_view id, unsigned version)
{
    // iTunes writes 2.2 frames into 2.3 tags, their three letters followed by a NUL.
    if (version == 3 && id[3] == '\0')
        id.remove_suffix(1);
    return std::all_of(id.begin(), id.end(), isNameChar);
}

bool isTitleId(std::string_view id, unsigned version)
{
    if (version == 2)
        return id == "TT2";
    return id == "TIT2" || (version == 3 && id == std::string_view("TT2\0", 4));
}

// The frame whose header is `header`, with its size as the header gives it.
FrameHeader frameHeader(std::string_view header, unsigned version)
{
    if (version == 2) {
        const std::string_view id = header.substr(0, 3);
        return {isFrameId(id, version), isTitleId(id, version), bigEndian(header, 3, 3), 0};
    }
    const std::string_view id = header.substr(0, 4);
    return {isFrameId(id, version), isTitleId(id, version), bigEndian(header, 4, 4),
            static_cast<std::uint16_t>(bigEndian(header, 8, 2))};
}

// Bytes the extended header at the start of `frames` takes: 2.3 counts those after its size field, 2.4 all of
// them, as a synchsafe number.
std::uint64_t extendedHeaderBytes(unsigned version, std::string_view frames)
{
    return version == 3 ? 4 + std::uint64_t(bigEndian(frames, 0, 4)) : synchsafe(frames, 0);
}

// The tag header at the start of `bytes` (at least 10), or nullopt when there is none this reader can read.
std::optional<TagHeader> tagHeader(std::string_view bytes)
{
    using namespace id3v2flags;
    const unsigned version = byteAt(bytes, 3);
    const unsigned flags = byteAt(bytes, 5);
    if (!bytes.starts_with("ID3") || version < 2 || version > 4 || !isSynchsafe(bytes, 6) ||
        (version == 2 && flags & kExtendedHeader))
        return std::nullopt;
    return TagHeader{version, bool(flags & kUnsynchronised), bool(flags & kExtendedHeader),
                     version == 4 && flags & kFooter, synchsafe(bytes, 6)};
}

// The tag's bytes after its header, taken through the read slot a piece at a time as the frames are walked,
// with the unsynchronisation of a whole 2.2 or 2.3 tag undone on the way. Positions count from the end of the
// tag header.
class TagBytes
{
public:
    // `first` holds the first bytes of the file, the tag header among them; `end` is the file offset where the
    // tag's frames end, or where the file does when the first read found it shorter.
    TagBytes(ReadSlot &file, const TagHeader &tag, std::string first, std::uint64_t end, std::size_t ahead)
        : m_file(file), m_whole(tag.version <= 3 && tag.unsynchronised), m_end(end), m_ahead(ahead)
    {
        if (m_whole) {
            m_next = std::min<std::uint64_t>(first.size(), end);
            decode(std::string_view(first).substr(kHeaderBytes, m_next - kHeaderBytes));
        } else {
            m_buffer = std::move(first);
            m_from = kHeaderBytes;
        }
    }

    // The tag's bytes from `pos` on, at least `n` of them unless the tag ends first: none at or past its end.
    // A whole unsynchronised tag is read forward only, so `pos` never goes back there.
    SysResult<std::string_view> at(std::uint64_t pos, std::size_t n)
    {
        return m_whole ? decodedAt(pos, n) : storedAt(pos, n);
    }

    // Whether a frame name starts at `pos`, read alone when not at hand, so that the bytes read ahead stay.
    // Only for a tag not unsynchronised as a whole.
    SysResult<bool> nameAt(std::uint64_t pos)
    {
        if (pos + 4 > length())
            return false;
        if (pos >= m_at && pos + 4 <= bufferedEnd())
            return startsWithName(buffered(pos));
        std::array<char, 4> name{};
        const SysResult<std::size_t> got = m_file.readAt(std::int64_t(kHeaderBytes + pos), name.data(), name.size());
        if (!got)
            return got.status();
        return startsWithName(std::string_view(name.data(), *got));
    }

    // Whether the tag holds `bytes` bytes: known from its header, unless it is unsynchronised as a whole.
    SysResult<bool> holds(std::uint64_t bytes)
    {
        if (!m_whole || bytes == 0)
            return bytes <= length();
        const SysResult<std::string_view> last = decodedAt(bytes - 1, 1);
        if (!last)
            return last.status();
        return !last->empty();
    }

private:
    // Of a tag not unsynchronised as a whole.
    std::uint64_t length() const { return m_end - kHeaderBytes; }
    std::uint64_t bufferedEnd() const { return m_at + (m_buffer.size() - m_from); }
    std::string_view buffered(std::uint64_t pos) const
    {
        return std::string_view(m_buffer).substr(m_from + static_cast<std::size_t>(pos - m_at));
    }

    SysResult<std::string_view> storedAt(std::uint64_t pos, std::size_t n)
    {
        if (pos >= length())
            return std::string_view();
        const std::uint64_t want = std::min<std::uint64_t>(n, length() - pos);
        if (pos < m_at || pos + want > bufferedEnd()) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, m_ahead), length() - pos));
            m_buffer.resize(count);
            m_from = 0;
            m_at = pos;
            const SysResult<std::size_t> got = m_file.readAt(std::int64_t(kHeaderBytes + pos), m_buffer.data(), count);
            if (!got) {
                m_buffer.clear();
                return got.status();
            }
            m_buffer.resize(*got);
            // A file that shrank after it was opened: what could not be read is no part of the tag.
            if (*got < count)
                m_end = kHeaderBytes + pos + *got;
        }
        if (pos >= length())
            return std::string_view();
        return buffered(pos).substr(0,
                                    static_cast<std::size_t>(std::min<std::uint64_t>(length() - pos, m_buffer.size())));
    }

    SysResult<std::string_view> decodedAt(std::uint64_t pos, std::size_t n)
    {
        if (pos < m_at)
            return std::string_view();
        if (pos >= bufferedEnd()) {
            m_discard += pos - bufferedEnd();
            m_buffer.clear();
            m_from = 0;
        } else {
            m_from += static_cast<std::size_t>(pos - m_at);
        }
        m_at = pos;
        while (m_buffer.size() - m_from < n && m_next < m_end) {
            // What lies before `pos` is never asked for again: the buffer holds no more than a read and `n`.
            m_buffer.erase(0, m_from);
            m_from = 0;
            m_raw.resize(static_cast<std::size_t>(std::min<std::uint64_t>(m_ahead, m_end - m_next)));
            const SysResult<std::size_t> got = m_file.readAt(std::int64_t(m_next), m_raw.data(), m_raw.size());
            if (!got)
                return got.status();
            if (*got < m_raw.size())
                m_end = m_next + *got;
            m_next += *got;
            decode(std::string_view(m_raw).substr(0, *got));
        }
        return std::string_view(m_buffer).substr(m_from);
    }

    // Appends the tag's bytes stored as `raw` with every NUL after a 0xFF removed, also where a read split
    // the pair, dropping the first m_discard of them.
    void decode(std::string_view raw)
    {
        for (const char c : raw) {
            if (m_afterFF && c == '\0') {
                m_afterFF = false;
                continue;
            }
            m_afterFF = static_cast<unsigned char>(c) == 0xFF;
            if (m_discard > 0)
                --m_discard;
            else
                m_buffer += c;
        }
    }

    ReadSlot &m_file;
    const bool m_whole;   // unsynchronised as a whole: read through, never stepped over
    std::uint64_t m_end;  // file offset where the tag's bytes end
    std::size_t m_ahead;  // bytes a read takes at least, where the tag has them
    std::string m_buffer; // the tag's bytes from m_at on start at m_buffer[m_from]
    std::size_t m_from = 0;
    std::uint64_t m_at = 0;
    // A whole unsynchronised tag only.
    std::string m_raw;           // the bytes of the last read, as stored
    std::uint64_t m_next = 0;    // file offset of the first byte not yet read
    std::uint64_t m_discard = 0; // bytes yet to be decoded that lie before m_at
    bool m_afterFF = false;      // the last byte decoded was 0xFF: a NUL right after it goes
};

// The size of the 2.4 frame at `pos`. 2.4 sizes are synchsafe, but iTunes wrote plain numbers. As TagLib does, a
// synchsafe size not followed by a frame name gives way to the plain one when that one is (up to 127 they agree).
SysResult<std::uint64_t> frameSize24(TagBytes &bytes, std::uint64_t pos, std::string_view header)
{
    const std::uint64_t plain = bigEndian(header, 4, 4);
    if (!isSynchsafe(header, 4))
        return plain;
    const std::uint64_t size = synchsafe(header, 4);
    // The walk nearly always goes on after the synchsafe size: the piece read ahead is read there.
    const SysResult<std::string_view> next = bytes.at(pos + kHeaderBytes + size, 4);
    if (!next)
        return next.status();
    if (startsWithName(*next))
        return size;
    const SysResult<bool> plainNext = bytes.nameAt(pos + kHeaderBytes + plain);
    if (!plainNext)
        return plainNext.status();
    return *plainNext ? plain : size;
}

// The title in the title frame whose bytes start at `body`: no more than kId3v2MaxTitleBytes of them are read.
SysResult<Title> titleFrame(TagBytes &bytes, const TagHeader &tag, const FrameHeader &frame, std::uint64_t body)
{
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(frame.size, kId3v2MaxTitleBytes));
    const SysResult<std::string_view> stored = bytes.at(body, want);
    if (!stored)
        return stored.status();
    // A frame that runs past the tag's end is damaged, its title too.
    if (stored->size() < want)
        return Title();
    if (frame.size == want)
        return titleOf(tag, frame, stored->substr(0, want), false);
    const std::string start(stored->substr(0, want));
    const SysResult<bool> whole = bytes.holds(body + frame.size);
    if (!whole)
        return whole.status();
    return *whole ? titleOf(tag, frame, start, true) : Title();
}

// The title among the frames of `tag`, walked one by one, every other frame's bytes stepped over.
SysResult<Title> walkFrames(TagBytes &bytes, const TagHeader &tag)
{
    std::uint64_t pos = 0;
    if (tag.extendedHeader) {
        const SysResult<std::string_view> size = bytes.at(0, 4);
        if (!size)
            return size.status();
        if (size->size() < 4)
            return Title();
        pos = extendedHeaderBytes(tag.version, *size);
    }
    const std::size_t headerBytes = tag.version == 2 ? 6 : 10;
    for (std::size_t walked = 0; walked < kId3v2MaxFrames; ++walked) {
        const SysResult<std::string_view> at = bytes.at(pos, headerBytes);
        if (!at)
            return at.status();
        // The tag's end ends the frames, and so do padding and any name that is not one. A frame that runs past
        // the end leaves no room for another.
        if (at->size() < headerBytes)
            return Title();
        std::array<char, kHeaderBytes> copy{}; // the next read may overwrite what `at` shows
        std::copy_n(at->begin(), headerBytes, copy.begin());
        const std::string_view header(copy.data(), headerBytes);
        FrameHeader frame = frameHeader(header, tag.version);
        if (!frame.named)
            return Title();
        if (tag.version == 4) {
            const SysResult<std::uint64_t> size = frameSize24(bytes, pos, header);
            if (!size)
                return size.status();
            frame.size = *size;
        }
        if (frame.title)
            return titleFrame(bytes, tag, frame, pos + headerBytes);
        pos += headerBytes + frame.size;
    }
    return Title();
}

} // namespace

SysResult<std::optional<Id3v2Title>> readId3v2Title(ReadSlot &file, std::int64_t size)
{
    return readId3v2Title(file, size, Id3v2Reads());
}

SysResult<std::optional<Id3v2Title>> readId3v2Title(ReadSlot &file, std::int64_t size, Id3v2Reads reads)
{
    if (size < std::int64_t(kHeaderBytes))
        return Title();
    std::string first(
        static_cast<std::size_t>(std::min<std::int64_t>(std::int64_t(std::max(reads.first, kHeaderBytes)), size)),
        '\0');
    const SysResult<std::size_t> got = file.readAt(0, first.data(), first.size());
    if (!got)
        return got.status();
    const bool fileEnded = *got < first.size();
    first.resize(*got);
    const std::optional<TagHeader> tag = first.size() < kHeaderBytes ? std::nullopt : tagHeader(first);
    if (!tag || kHeaderBytes + std::uint64_t(tag->size) + (tag->footer ? 10 : 0) > std::uint64_t(size))
        return Title();
    std::uint64_t end = kHeaderBytes + std::uint64_t(tag->size);
    if (fileEnded)
        end = std::min<std::uint64_t>(end, first.size());
    TagBytes bytes(file, *tag, std::move(first), end, std::max<std::size_t>(reads.ahead, 1));
    return walkFrames(bytes, *tag);
}

std::optional<std::string> latin1Text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            return std::nullopt;
        appendUtf8(out, b);
    }
    return out;
}

} // namespace kelvaro::engine
