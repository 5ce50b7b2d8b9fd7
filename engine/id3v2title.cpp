// SPDX-License-Identifier: MIT
// Parsed here, not with TagLib: TagLib's byte vectors take a heap allocation for every slice, which cost a
// preview several times what the read itself does, and TagLib 1.13's tag reader loses frames after extended
// headers and footers and inflates compressed frames without a bound.
#include "engine/id3v2title.h"

#include "engine/filesystem.h"
#include "engine/gbk.h"

#include <algorithm>
#include <string_view>

namespace kelvaro::engine {

namespace {

constexpr std::size_t kHeaderBytes = 10;

using Title = std::optional<Id3v2Title>;

// What the bytes read so far tell: the title or that there is none, or nothing yet.
struct Search
{
    bool decided = true;
    Title title;
};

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
    std::string_view id;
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

// UTF-16 up to its first NUL, as UTF-8; nullopt for a byte left over or a surrogate without its partner.
std::optional<std::string> fromUtf16(std::string_view bytes, bool bigEndian)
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
            break;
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
    return out;
}

// The first string of a text frame's fields: an encoding byte, then the text.
Title firstString(std::string_view fields)
{
    if (fields.empty())
        return std::nullopt;
    const std::string_view text = fields.substr(1);
    std::optional<std::string> unicode;
    switch (fields[0]) {
    case 0: {
        const std::string_view raw = upToNul(text);
        return raw.empty() ? Title() : Id3v2Title{Id3v2Title::Encoding::Latin1, std::string(raw)};
    }
    case 1:
        if (text.starts_with("\xFF\xFE"))
            unicode = fromUtf16(text.substr(2), false);
        else if (text.starts_with("\xFE\xFF"))
            unicode = fromUtf16(text.substr(2), true);
        break;
    case 2:
        unicode = fromUtf16(text, true);
        break;
    case 3:
        if (isValidUtf8(upToNul(text)))
            unicode = std::string(upToNul(text));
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

// The title in the bytes a title frame holds after its header.
Title titleOf(const TagHeader &tag, const FrameHeader &frame, std::string_view stored)
{
    const bool v24 = tag.version == 4;
    const bool compressed = frame.flags & (v24 ? 0x0008 : 0x0080);
    const bool encrypted = frame.flags & (v24 ? 0x0004 : 0x0040);
    if (compressed || encrypted)
        return std::nullopt;
    // 2.4 undoes unsynchronisation frame by frame; earlier versions did it for the whole tag.
    std::string decoded;
    std::string_view fields = stored;
    if (v24 && (tag.unsynchronised || frame.flags & 0x0002))
        fields = decoded = synchronised(stored);
    // A group symbol, then in 2.4 the data length, come before the text.
    const std::size_t skip = (frame.flags & (v24 ? 0x0040 : 0x0020) ? 1 : 0) + (v24 && frame.flags & 0x0001 ? 4 : 0);
    return fields.size() < skip ? Title() : firstString(fields.substr(skip));
}

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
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

// Whether a 2.4 frame name starts at `at`.
bool startsFrame(std::string_view bytes, std::uint64_t at)
{
    return at + 4 <= bytes.size() && std::all_of(bytes.begin() + at, bytes.begin() + at + 4, isNameChar);
}

// The frame whose header starts `bytes`, which hold at least the header.
FrameHeader frameHeader(std::string_view bytes, unsigned version)
{
    if (version == 2)
        return {bytes.substr(0, 3), bigEndian(bytes, 3, 3)};
    FrameHeader frame{bytes.substr(0, 4), bigEndian(bytes, 4, 4), static_cast<std::uint16_t>(bigEndian(bytes, 8, 2))};
    // 2.4 sizes are synchsafe, but iTunes wrote plain numbers. As TagLib does, a synchsafe size above 127 not
    // followed by a frame name gives way to the plain one when that one is.
    if (version == 4 && isSynchsafe(bytes, 4)) {
        const std::uint32_t size = synchsafe(bytes, 4);
        if (size <= 127 || startsFrame(bytes, 10 + std::uint64_t(size)) || !startsFrame(bytes, 10 + frame.size))
            frame.size = size;
    }
    return frame;
}

// Bytes the extended header at the start of `frames` takes: 2.3 counts those after its size field, 2.4 all of
// them, as a synchsafe number.
std::uint64_t extendedHeaderBytes(unsigned version, std::string_view frames)
{
    return version == 3 ? 4 + std::uint64_t(bigEndian(frames, 0, 4)) : synchsafe(frames, 0);
}

// The title among `frames`, the tag's bytes after its header with the whole-tag unsynchronisation of 2.2 and 2.3
// undone; `whole` when no more of the tag will be read. Without `whole`, whatever the bytes not yet read could
// change stays undecided.
Search findTitle(const TagHeader &tag, std::string_view frames, bool whole)
{
    Search undecided{whole, std::nullopt};
    std::size_t pos = 0;
    if (tag.extendedHeader) {
        if (frames.size() < 4)
            return undecided;
        const std::uint64_t bytes = extendedHeaderBytes(tag.version, frames);
        if (bytes > frames.size())
            return undecided;
        pos = bytes;
    }
    const std::size_t headerBytes = tag.version == 2 ? 6 : 10;
    // Padding ends the frames as any name that is not one does.
    while (pos + headerBytes <= frames.size()) {
        const std::string_view rest = frames.substr(pos);
        const FrameHeader frame = frameHeader(rest, tag.version);
        // Deciding a 2.4 size may look at the four bytes after the plain size's end.
        const std::uint64_t reach = tag.version == 4 ? std::uint64_t(bigEndian(rest, 4, 4)) + 4 : frame.size;
        if (!whole && headerBytes + reach > rest.size())
            return undecided;
        if (!isFrameId(frame.id, tag.version) || headerBytes + frame.size > rest.size())
            return {};
        if (isTitleId(frame.id, tag.version))
            return {true, titleOf(tag, frame, rest.substr(headerBytes, frame.size))};
        pos += headerBytes + frame.size;
    }
    return undecided;
}

// The tag header at the start of `bytes` (at least 10), or nullopt when there is none this reader can read.
std::optional<TagHeader> tagHeader(std::string_view bytes)
{
    const unsigned version = byteAt(bytes, 3);
    const unsigned flags = byteAt(bytes, 5);
    // In 2.2 the flag that later marks an extended header marks a compressed tag.
    if (!bytes.starts_with("ID3") || version < 2 || version > 4 || !isSynchsafe(bytes, 6) ||
        (version == 2 && flags & 0x40))
        return std::nullopt;
    return TagHeader{version, bool(flags & 0x80), bool(flags & 0x40), version == 4 && flags & 0x10,
                     synchsafe(bytes, 6)};
}

// The title in what has been read of the tag from its start: `read` holds the tag up to its end when `whole`.
Search searchRead(const TagHeader &tag, std::string_view read, bool whole)
{
    const std::string_view body = read.substr(kHeaderBytes);
    if (tag.version <= 3 && tag.unsynchronised)
        return findTitle(tag, synchronised(body), whole);
    return findTitle(tag, body, whole);
}

} // namespace

SysResult<std::optional<Id3v2Title>> readId3v2Title(FileSystem &fs, std::int64_t size)
{
    return readId3v2Title(fs, size, kId3v2FirstRead);
}

SysResult<std::optional<Id3v2Title>> readId3v2Title(FileSystem &fs, std::int64_t size, std::size_t firstRead)
{
    if (size < std::int64_t(kHeaderBytes))
        return Title();
    std::string read(static_cast<std::size_t>(std::min<std::int64_t>(std::max(firstRead, kHeaderBytes), size)), '\0');
    const SysResult<std::size_t> got = fs.readAt(0, read.data(), read.size());
    if (!got)
        return got.status();
    read.resize(*got);
    const std::optional<TagHeader> tag = read.size() < kHeaderBytes ? std::nullopt : tagHeader(read);
    if (!tag || kHeaderBytes + std::uint64_t(tag->size) + (tag->footer ? 10 : 0) > std::uint64_t(size))
        return Title();

    const std::size_t end = kHeaderBytes + std::min<std::size_t>(tag->size, kId3v2MaxTagBytes);
    if (read.size() >= end)
        return searchRead(*tag, std::string_view(read).substr(0, end), true).title;
    if (const Search first = searchRead(*tag, read, false); first.decided)
        return first.title;
    const std::size_t have = read.size();
    read.resize(end);
    const SysResult<std::size_t> rest = fs.readAt(std::int64_t(have), read.data() + have, end - have);
    if (!rest)
        return rest.status();
    read.resize(have + *rest);
    return searchRead(*tag, read, true).title;
}

} // namespace kelvaro::engine
