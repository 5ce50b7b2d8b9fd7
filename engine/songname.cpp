// SPDX-License-Identifier: MIT
#include "engine/songname.h"

#include "engine/filesystem.h"
#include "engine/gbk.h"
#include "engine/paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

namespace {

// The tag's marker is searched for among the file's last 201 bytes; a standard tag's marker stands 128
// bytes from the end, 73 bytes into the window.
constexpr std::int64_t kWindow = 201;
constexpr std::size_t kStandardMarker = kWindow - 128;
constexpr std::size_t kTitleChars = 30;
constexpr std::size_t kTitleBytes = 30;

bool isErrChar(char c)
{
    return c == '?' || c == ':' || c == '*';
}

// Where the marker stands in `window`. A standard tag wins: gain tools put an APEv2 tag before it whose
// footer "APETAGEX" would otherwise be found first. Other "TAG" bytes still count when there is none.
std::size_t markerIn(std::string_view window)
{
    if (window.size() == std::size_t(kWindow) && window.substr(kStandardMarker, 3) == "TAG")
        return kStandardMarker;
    return window.find("TAG");
}

// The raw title: 30 characters from the byte after the marker, as a view into `window`; nothing when the
// window holds no marker; the errno when the read fails.
SysResult<std::optional<std::string_view>> readRawTitle(FileSystem &fs, std::int64_t size,
                                                        std::array<char, kWindow> &window)
{
    if (size < kWindow)
        return SysStatus::failure(ENODATA); // too short to hold the search window: no tag, and no number either
    const SysResult<std::size_t> got = fs.readAt(size - kWindow, window.data(), window.size());
    if (!got)
        return got.status();
    // "T", "A" and "G" are single-byte, so a plain byte search finds the marker the character reads find.
    const std::string_view bytes(window.data(), *got);
    const std::size_t marker = markerIn(bytes);
    if (marker == std::string_view::npos)
        return std::optional<std::string_view>();
    const std::string_view after = bytes.substr(marker + 3);
    return std::optional(after.substr(0, takeGbkChars(after, kTitleChars).bytes));
}

// Start offsets of the characters of a UTF-8 text.
std::vector<std::size_t> charStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += std::max<std::size_t>(1, utf8CharLength(text, i)))
        starts.push_back(i);
    return starts;
}

// The 6th and 5th characters from the end of `shown`, or nothing when it has 5 or fewer.
std::string twoCharsBeforeExtension(std::string_view shown)
{
    const std::vector<std::size_t> starts = charStarts(shown);
    const std::size_t n = starts.size();
    if (n <= 5)
        return {};
    const std::size_t from = starts[n - 6];
    return std::string(shown.substr(from, starts[n - 4] - from));
}

// The two characters before ".mp3" as the name is shown: a GBK name gives its characters in UTF-8, the
// form of the title they go with. A name too short for two takes the rest from the folder's path.
std::string oldNameNumber(std::string_view folderPath, std::string_view name)
{
    std::string shown = displayName(name);
    if (charStarts(shown).size() < 6 && !folderPath.empty())
        shown.insert(0, displayPath(add_full_path(folderPath)));
    return twoCharsBeforeExtension(shown);
}

// A title that is not text gives no name: a character code page 936 does not define would become U+FFFD,
// and a control character before the trailing blanks would go into the name as it is.
bool isText(std::string_view title)
{
    const std::string_view kept = title.substr(0, rightSpaceEnd(title));
    return std::none_of(kept.begin(), kept.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32 || c == '\x7F'; });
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

std::string sequenceNumber(std::int64_t serials)
{
    std::array<char, 32> buffer{};
    // Counted without a sign: the number after the largest count is still a number, not an overflow.
    std::snprintf(buffer.data(), buffer.size(), "%02llu", static_cast<unsigned long long>(serials) + 1);
    return buffer.data();
}

} // namespace

std::string get_a_song_name(FileSystem &fs, const std::string &filepath, Numbering mode, std::int64_t serials)
{
    const std::size_t slash = filepath.rfind('/');
    const std::string folderPath =
        slash == std::string::npos ? "." : filepath.substr(0, std::max<std::size_t>(slash, 1));
    const std::string name = filepath.substr(slash + 1);
    const SysResult<Folder> folder = fs.openFolder(folderPath);
    if (!folder)
        return {};
    SysResult<SongTitle> title = SongTitle();
    {
        ReadSlot slot(fs);
        const SysResult<FileState> opened = slot.open(*folder, name);
        if (!opened)
            return {};
        title = readSongTitle(fs, opened->size);
        if (!title || !slot.close())
            return {};
    }
    return songNumber(slash == std::string::npos ? "" : folderPath, name, mode, serials) + title->text;
}

SysResult<SongTitle> readSongTitle(FileSystem &fs, std::int64_t size)
{
    std::array<char, kWindow> window{};
    const SysResult<std::optional<std::string_view>> raw = readRawTitle(fs, size, window);
    if (!raw)
        return raw.status();
    if (!*raw)
        return SongTitle{{}, TitleKind::NoTag};
    return titleFromGbk(raw->value().substr(0, cutSpaceEnd(**raw)));
}

SongTitle titleFromGbk(std::string_view bytes)
{
    std::optional<std::string> decoded = decodeGbkStrict(bytes);
    if (!decoded)
        return {{}, TitleKind::NotText};
    return titleFromText(std::move(*decoded));
}

SongTitle titleFromText(std::string text)
{
    std::erase_if(text, isErrChar);
    if (!isText(text))
        return {{}, TitleKind::NotText};
    const TitleKind kind = text.empty() ? TitleKind::Empty : TitleKind::Title;
    return {std::move(text), kind};
}

std::string songNumber(std::string_view folderPath, std::string_view name, Numbering mode, std::int64_t serials)
{
    switch (mode) {
    case Numbering::None:
        return {};
    case Numbering::FromOldName:
        return oldNameNumber(folderPath, name);
    case Numbering::Sequence:
        return sequenceNumber(serials);
    }
    return {};
}

std::string CutSpace(std::string_view x)
{
    return std::string(x.substr(0, cutSpaceEnd(x)));
}

std::string CutErrChar(std::string_view x)
{
    std::string result(x);
    std::erase_if(result, isErrChar);
    return result;
}

std::string cut_right_space(std::string_view in_string)
{
    return std::string(in_string.substr(0, rightSpaceEnd(in_string)));
}

std::size_t rightSpaceEnd(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return end;
}

} // namespace kelvaro::engine
