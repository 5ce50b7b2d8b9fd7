// SPDX-License-Identifier: MIT
#include "engine/id3v1title.h"

#include "engine/filesystem.h"
#include "engine/gbk.h"
#include "engine/songtitle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <vector>

namespace kelvaro::engine {

namespace {

// The tag's marker is searched for among the file's last 201 bytes; a standard tag's marker stands 128
// bytes from the end, 73 bytes into the window.
constexpr std::int64_t kWindow = 201;
constexpr std::size_t kStandardMarker = kWindow - 128;
constexpr std::size_t kTitleChars = 30;
constexpr std::size_t kTitleBytes = 30;

// An APE tag ends in a 32-byte footer: "APETAGEX", then the version, the tag's size (its items and the
// footer), the number of items and the flags, each four bytes little-endian. Flag bit 31 says a 32-byte
// header stands before the items.
constexpr std::size_t kApeFooter = 32;
constexpr std::size_t kApeSizeAt = 12;
constexpr std::size_t kApeFlagsAt = 20;
constexpr std::uint32_t kApeHasHeader = std::uint32_t(1) << 31;

std::uint32_t littleEndian32(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool endsInApeFooter(std::string_view window)
{
    return window.size() >= kApeFooter && window.substr(window.size() - kApeFooter).starts_with("APETAGEX");
}

// Where the file of `size` bytes ends before the APE tag whose footer ends `window`; nothing when the size
// the footer gives does not fit in the file.
std::optional<std::int64_t> endBeforeApeTag(std::string_view window, std::int64_t size)
{
    const std::string_view footer = window.substr(window.size() - kApeFooter);
    std::int64_t tag = littleEndian32(footer.substr(kApeSizeAt));
    if ((littleEndian32(footer.substr(kApeFlagsAt)) & kApeHasHeader) != 0)
        tag += std::int64_t(kApeFooter);
    if (tag < std::int64_t(kApeFooter) || tag > size)
        return std::nullopt;
    return size - tag;
}

// Where the marker stands in `window`. A standard tag wins: gain tools put an APEv2 tag before it whose
// footer "APETAGEX" would otherwise be found first. Other "TAG" bytes still count when there is none.
std::size_t markerIn(std::string_view window)
{
    if (window.size() == std::size_t(kWindow) && window.substr(kStandardMarker, 3) == "TAG")
        return kStandardMarker;
    return window.find("TAG");
}

static_assert(std::tuple_size_v<decltype(Id3v1Text::window)> == std::size_t(kWindow));

// The bytes after the marker, as a view into `window`; nothing when the window holds no marker; the errno when
// the read fails.
SysResult<std::optional<std::string_view>> readTag(ReadSlot &file, std::int64_t size, std::array<char, kWindow> &window)
{
    if (size < kWindow)
        return SysStatus::failure(ENODATA); // too short to hold the search window: no tag, and no number either
    const SysResult<std::size_t> got = file.readAt(size - kWindow, window.data(), window.size());
    if (!got)
        return got.status();
    std::string_view bytes(window.data(), *got);
    // Taggers such as mutagen put an APE tag after the ID3v1 tag a file has: the standard tag is then the
    // one right before the APE tag, searched for as at the end of the file. The "TAG" in "APETAGEX" is
    // never a marker, also when the footer's size cannot be right.
    if (endsInApeFooter(bytes)) {
        const std::optional<std::int64_t> end = endBeforeApeTag(bytes, size);
        if (!end) {
            bytes.remove_suffix(kApeFooter);
        } else {
            const std::int64_t start = std::max<std::int64_t>(0, *end - kWindow);
            const SysResult<std::size_t> before = file.readAt(start, window.data(), std::size_t(*end - start));
            if (!before)
                return before.status();
            bytes = std::string_view(window.data(), *before);
        }
    }
    // "T", "A" and "G" are single-byte, so a plain byte search finds the marker the character reads find.
    const std::size_t marker = markerIn(bytes);
    if (marker == std::string_view::npos)
        return std::optional<std::string_view>();
    return std::optional(bytes.substr(marker + 3));
}

// The raw title: 30 characters from the byte after the marker.
std::string_view rawTitle(std::string_view tag)
{
    return tag.substr(0, takeGbkChars(tag, kTitleChars).bytes);
}

// Bytes of the character at `pos`: two from a lead byte on, one for any other byte and for a lead
// byte that ends the text. Walking a title with it allocates nothing.
std::size_t gbkCharBytes(std::string_view x, std::size_t pos)
{
    return isLeadByte(static_cast<unsigned char>(x[pos])) && pos + 1 < x.size() ? 2 : 1;
}

// How many bytes of a raw title CutSpace keeps.
std::size_t cutSpaceEnd(std::string_view x)
{
    // Where each character starts, found once; a raw title has at most 60 bytes, so nothing is allocated.
    std::array<std::size_t, 64> local{};
    std::vector<std::size_t> spill;
    std::size_t *starts = local.data();
    if (x.size() >= local.size()) {
        spill.resize(x.size() + 1);
        starts = spill.data();
    }
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < x.size(); pos += gbkCharBytes(x, pos))
        starts[chars++] = pos;
    starts[chars] = x.size();
    // Each double-byte character stands for one character that the read took from beyond the field.
    std::size_t length = chars;
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (isLeadByte(static_cast<unsigned char>(x[starts[i]])))
            --length;
    for (std::size_t i = 0; i < length; ++i) {
        if (x[starts[i]] == '\0') {
            length = i;
            break;
        }
    }
    // A double-byte character begun by the field's last byte takes its second half from the next field:
    // it belongs to no text.
    if (length > 0 && starts[length - 1] < kTitleBytes && starts[length] > kTitleBytes)
        return starts[length - 1];
    return starts[length];
}

// A 30-byte field other than the title, `index` fields after it: cut at its first NUL and its trailing blanks, and
// without a double-byte character begun by its last byte.
std::string_view otherField(std::string_view tag, std::size_t index)
{
    const std::size_t start = std::min(tag.size(), kTitleBytes * index);
    std::string_view field = tag.substr(start, kTitleBytes);
    field = field.substr(0, std::min(field.find('\0'), field.size()));
    std::size_t end = 0;
    while (end < field.size()) {
        const std::size_t length = isLeadByte(static_cast<unsigned char>(field[end])) ? 2 : 1;
        if (end + length > field.size())
            break;
        end += length;
    }
    return field.substr(0, rightSpaceEnd(field.substr(0, end)));
}

} // namespace

SysResult<bool> readId3v1Text(ReadSlot &file, std::int64_t size, Id3v1Text &text)
{
    const SysResult<std::optional<std::string_view>> tag = readTag(file, size, text.window);
    if (!tag)
        return tag.status();
    if (!*tag)
        return false;
    const std::string_view raw = rawTitle(**tag);
    text.title = raw.substr(0, cutSpaceEnd(raw));
    text.artist = otherField(**tag, 1);
    text.album = otherField(**tag, 2);
    return true;
}

SysResult<SongTitle> readId3v1Title(ReadSlot &file, std::int64_t size)
{
    Id3v1Text text;
    const SysResult<bool> found = readId3v1Text(file, size, text);
    if (!found)
        return found.status();
    if (!*found)
        return SongTitle{{}, TitleKind::NoTag};
    return titleFromGbk(text.title);
}

std::string CutSpace(std::string_view x)
{
    return std::string(x.substr(0, cutSpaceEnd(x)));
}

} // namespace kelvaro::engine
