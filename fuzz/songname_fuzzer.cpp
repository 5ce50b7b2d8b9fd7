// SPDX-License-Identifier: MIT
// The song-name reader over a file whose bytes are the fuzz input, and its three text cleaners over the
// input itself. Besides crashes it checks what the reader promises: the title it finds is the one a
// character-by-character reading of the tag gives, the number goes in front of it unchanged, any failure
// gives the empty text, and the read slot is free after every call.
#include "engine/gbk.h"
#include "engine/id3v1title.h"
#include "engine/songname.h"
#include "engine/songtitle.h"
#include "engine/titlelookup.h"
#include "fuzz/check.h"
#include "fuzz/memoryfs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kelvaro::engine;
using kelvaro::fuzzing::MemoryFileSystem;

namespace {

constexpr std::size_t kWindow = 201;
constexpr std::size_t kTitleChars = 30;

// The paths the file is read under, with the two characters numbering mode 1 must put in front.
struct NamedPath
{
    const char *path;
    const char *prefix;
};
constexpr std::array kPaths = {
    NamedPath{"/music/07.mp3", "07"},
    NamedPath{"a.mp3", ""},                   // five characters: no number
    NamedPath{"ab.mp3", "ab"},                // six: its first two
    NamedPath{"/music/歌曲.mp3", "歌曲"},     // characters, not bytes
    NamedPath{"/music/x\xB8\xE8.mp3", "x歌"}, // a GBK name gives its characters as shown
};
constexpr std::array<std::int64_t, 5> kSerials = {0, 8, 98, 99, 32767};

// Characters as the title read forms them: a lead byte takes the byte after it, also a NUL; a lead
// byte that ends the data stands alone.
std::vector<std::string_view> gbkCharacters(std::string_view bytes, std::size_t limit)
{
    std::vector<std::string_view> chars;
    std::size_t pos = 0;
    while (pos < bytes.size() && chars.size() < limit) {
        const std::size_t len = isLeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < bytes.size() ? 2 : 1;
        chars.push_back(bytes.substr(pos, len));
        pos += len;
    }
    return chars;
}

// The trim done the slow way, one character at a time in two passes: every double-byte character
// before the last drops one character from the end, then the text ends before its first NUL; a
// character that reaches past the 30-byte field goes too.
std::string trimmedAsReadCharByChar(std::string_view raw)
{
    const std::vector<std::string_view> chars = gbkCharacters(raw, raw.size());
    std::size_t length = chars.size();
    for (std::size_t i = 1; i < length; ++i)
        if (chars[i - 1].size() == 2)
            --length;
    for (std::size_t i = 0; i < length; ++i)
        if (chars[i] == std::string_view("\0", 1))
            length = i;
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += chars[i];
    if (length > 0 && out.size() > kTitleChars && out.size() - chars[length - 1].size() < kTitleChars)
        out.resize(out.size() - chars[length - 1].size());
    return out;
}

std::string withoutErrChars(std::string text)
{
    std::erase_if(text, [](char c) { return c == '?' || c == ':' || c == '*'; });
    return text;
}

// Whether a cleaned title is text: nothing decoded to U+FFFD, no control character before the trailing
// blanks.
bool isText(const std::string &title)
{
    if (title.find("\xEF\xBF\xBD") != std::string::npos)
        return false;
    std::size_t end = title.size();
    while (end > 0 && static_cast<unsigned char>(title[end - 1]) <= 32)
        --end;
    for (std::size_t i = 0; i < end; ++i)
        if (static_cast<unsigned char>(title[i]) < 32 || title[i] == 0x7F)
            return false;
    return true;
}

std::uint64_t littleEndian32(std::string_view bytes)
{
    return std::uint64_t(static_cast<unsigned char>(bytes[0])) |
           std::uint64_t(static_cast<unsigned char>(bytes[1])) << 8 |
           std::uint64_t(static_cast<unsigned char>(bytes[2])) << 16 |
           std::uint64_t(static_cast<unsigned char>(bytes[3])) << 24;
}

// Where the tag is searched for: the last 201 bytes; when their last 32 are an APE tag's footer, the 201
// bytes before the APE tag (all there are, when fewer), the tag's size read from the footer, plus 32 for a
// header; and the window without its footer when that size does not fit in the file.
std::string_view searchWindow(std::string_view file)
{
    const std::string_view window = file.substr(file.size() - kWindow);
    const std::string_view footer = window.substr(kWindow - 32);
    if (footer.substr(0, 8) != "APETAGEX")
        return window;
    const std::uint64_t tag = littleEndian32(footer.substr(12)) + (footer[23] & 0x80 ? 32 : 0);
    if (tag < 32 || tag > file.size())
        return window.substr(0, kWindow - 32);
    const std::size_t end = file.size() - std::size_t(tag);
    const std::size_t start = end > kWindow ? end - kWindow : 0;
    return file.substr(start, end - start);
}

// The title the reader must find: after the standard tag's marker, else the first "TAG" of the search
// window, 30 characters trimmed, decoded and cleaned; the empty text without a marker or when it is not
// text. Only called for files of 201 bytes or more.
std::string expectedTitle(std::string_view file)
{
    const std::string_view window = searchWindow(file);
    const std::size_t marker =
        window.size() == kWindow && window.substr(kWindow - 128, 3) == "TAG" ? kWindow - 128 : window.find("TAG");
    if (marker == std::string_view::npos)
        return {};
    std::string raw;
    for (std::string_view c : gbkCharacters(window.substr(marker + 3), kTitleChars))
        raw += c;
    std::string title = withoutErrChars(decodeGbk(trimmedAsReadCharByChar(raw)));
    return isText(title) ? title : std::string();
}

std::string sequenceNumber(std::int64_t serials)
{
    const std::int64_t n = serials + 1;
    return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

// The folder and the name get_a_song_name splits a path into.
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
}
std::string nameOf(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// Reads the file once and checks that the reader left the slot free for the next call.
std::string readSong(MemoryFileSystem &fs, const std::string &path, Numbering mode, std::int64_t serials)
{
    const std::string song = get_a_song_name(fs, path, mode, serials);
    KELVARO_CHECK(!fs.slotTaken());
    KELVARO_CHECK(fs.opens() == fs.closes());
    {
        const SysResult<Folder> folder = fs.openFolder(folderOf(path));
        KELVARO_CHECK(folder && fs.open(0, *folder, nameOf(path)));
        (void)fs.close(0); // only the open is checked
    }
    return song;
}

void checkReader(std::string_view file)
{
    const NamedPath &named = kPaths[file.size() % kPaths.size()];
    const std::int64_t serials = kSerials[file.size() / kPaths.size() % kSerials.size()];
    const std::string path = named.path;
    MemoryFileSystem fs(path, file);

    const std::string none = readSong(fs, path, Numbering::None, serials);
    const std::string fromOldName = readSong(fs, path, Numbering::FromOldName, serials);
    const std::string sequence = readSong(fs, path, Numbering::Sequence, serials);

    if (file.size() < kWindow) {
        // Too short to hold the search window: a failure, so not even the number.
        KELVARO_CHECK(none.empty() && fromOldName.empty() && sequence.empty());
        return;
    }
    if (file.substr(file.size() - kWindow).find("TAG") == std::string_view::npos)
        KELVARO_CHECK(none.empty());
    KELVARO_CHECK(none == expectedTitle(file));
    KELVARO_CHECK(fromOldName == named.prefix + none);
    KELVARO_CHECK(sequence == sequenceNumber(serials) + none);

    // The two halves that callers keeping titles between passes use give what the whole reader gives.
    {
        MemoryFileSystem halves(path, file);
        const SysResult<Folder> folder = halves.openFolder(folderOf(path));
        KELVARO_CHECK(folder);
        ReadSlot slot(halves);
        const SysResult<FileState> opened = slot.open(*folder, nameOf(path));
        KELVARO_CHECK(opened);
        const SysResult<SongTitle> title = readId3v1Title(slot, opened->size);
        KELVARO_CHECK(slot.close());
        KELVARO_CHECK(title &&
                      songNumber(folderOf(path), nameOf(path), Numbering::Sequence, serials) + title->text == sequence);

        // Under "auto" the first reading is the GBK one, and the Big5 one is Big5's reading of the same bytes where
        // the file may be Big5 at all.
        ReadSlot again(halves);
        const SysResult<FileState> reopened = again.open(*folder, nameOf(path));
        KELVARO_CHECK(reopened);
        const SysResult<FileTitle> both = readTitle(again, reopened->size, {.encoding = TagEncoding::Auto});
        KELVARO_CHECK(both && both->title == *title);
        Id3v1Text text;
        const SysResult<bool> found = readId3v1Text(again, reopened->size, text);
        KELVARO_CHECK(again.close());
        KELVARO_CHECK(found);
        if (*found) {
            for (const std::string_view field : {text.title, text.artist, text.album})
                KELVARO_CHECK(field.size() <= 2 * kTitleChars);
            const TextClues clues = cluesOf(text.title, text.artist, text.album);
            KELVARO_CHECK(clues.doubleByte || clues.sample.empty());
            // A file whose text is not Big5 keeps its folder from Big5, so it needs no Big5 reading.
            if (clues.notBig5)
                KELVARO_CHECK(!both->big5);
            else
                KELVARO_CHECK(both->readAs(CodePage::Big5) == titleFromCodePage(text.title, CodePage::Big5));
        } else {
            KELVARO_CHECK(both->title.kind == TitleKind::NoTag && !both->big5);
        }
    }

    KELVARO_CHECK(isValidUtf8(none));
    KELVARO_CHECK(none.find_first_of(std::string_view("?:*\0", 4)) == std::string::npos);
    KELVARO_CHECK(none.size() <= kTitleChars * 4);

    // A failure between open and close gives the empty text, not even the number, and still frees the slot.
    for (MemoryFileSystem::Fault fault : {MemoryFileSystem::Fault::Read, MemoryFileSystem::Fault::Close}) {
        MemoryFileSystem faulty(path, file, fault);
        KELVARO_CHECK(readSong(faulty, path, Numbering::Sequence, serials).empty());
    }
    MemoryFileSystem elsewhere(path, file);
    KELVARO_CHECK(get_a_song_name(elsewhere, path + ".gone", Numbering::Sequence, serials).empty());
}

void checkCleaners(std::string_view data)
{
    const std::string trimmed = CutSpace(data);
    KELVARO_CHECK(data.starts_with(trimmed));
    KELVARO_CHECK(trimmed == trimmedAsReadCharByChar(data));

    const std::string cleaned = CutErrChar(data);
    KELVARO_CHECK(cleaned.find_first_of("?:*") == std::string::npos);
    KELVARO_CHECK(cleaned == withoutErrChars(std::string(data)));

    const std::string stripped = cut_right_space(data);
    KELVARO_CHECK(data.starts_with(stripped));
    KELVARO_CHECK(stripped.empty() || static_cast<unsigned char>(stripped.back()) > 32);
    for (std::size_t i = stripped.size(); i < data.size(); ++i)
        KELVARO_CHECK(static_cast<unsigned char>(data[i]) <= 32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    checkReader(bytes);
    checkCleaners(bytes);
    return 0;
}
