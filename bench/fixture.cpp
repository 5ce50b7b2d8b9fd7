// SPDX-License-Identifier: MIT
#include "bench/fixture.h"

#include "tests/support/big5album.h"
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"

#include <array>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace kelvaro::bench {

using testing::gbk;

namespace {

constexpr std::size_t kFileBytes = 4096;
constexpr std::size_t kTagBytes = 128;

constexpr std::array<std::string_view, 16> kWords = {
    "晴天",   "七里香", "稻香",     "夜曲", "青花瓷",       "告白气球",   "简单爱", "东风破",
    "发如雪", "菊花台", "千里之外", "彩虹", "蒲公英的约定", "听妈妈的话", "双截棍", "龙卷风",
};
// Fifteen double-byte characters: a title that fills the whole field.
constexpr std::string_view kFullTitle = "我的歌声里有你的名字和我的梦想";

// Copies at most `size` bytes, then pads up to `size` with `pad`, so the result is always exactly
// `size` bytes; for example, the 6 GBK bytes of an artist name become 30 bytes followed by 24
// NULs.
std::string field(std::string_view bytes, std::size_t size, char pad)
{
    std::string result(bytes.substr(0, size));
    result.resize(size, pad);
    return result;
}

// Audio-like bytes: a frame header every 418 bytes, noise between, and never the letter "T", so that
// the only "TAG" is the tag's own.
std::string filler(std::size_t bytes, std::uint32_t seed)
{
    std::string audio(bytes, '\0');
    // The seed is scrambled once before the loop, so neighbouring indexes start from distant
    // states; the same index always gives the same bytes, run after run.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < bytes; ++i) {
        // A linear congruential step, whose top byte becomes the next filler byte.
        state = state * 1664525u + 1013904223u;
        auto b = static_cast<unsigned char>(state >> 24);
        // The first four bytes of each 418-byte stretch (i % 418 is 0 to 3) are replaced by the
        // fixed header bytes, none of which is "T".
        if (i % 418 < 4)
            b = std::array<unsigned char, 4>{0xFF, 0xFB, 0x90, 0x64}[i % 418];
        audio[i] = static_cast<char>(b == 'T' ? 'U' : b);
    }
    return audio;
}

std::string title(std::size_t index)
{
    // Files 7, 14, 21 and so on (indexes start at 1) take the full 30-byte title.
    if (index % 7 == 0)
        return gbk(kFullTitle);
    // Two words chosen by index; for example, index 17 takes kWords[1] twice, giving "七里香七里香 17".
    // The pairs repeat every 256 indexes, but the appended number keeps the titles distinct.
    const std::string words =
        std::string(kWords[index % kWords.size()]) + std::string(kWords[(index / kWords.size()) % kWords.size()]);
    return gbk(words + " " + std::to_string(index));
}

std::string mp3(std::size_t index)
{
    std::string data = filler(kFileBytes - kTagBytes, static_cast<std::uint32_t>(index));
    data += "TAG";
    // The tag's fields add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, which is kTagBytes.
    // Every third index pads its title with spaces instead of NULs.
    data += field(title(index), 30, index % 3 == 0 ? ' ' : '\0');
    data += field(gbk("周杰伦"), 30, '\0');
    data += field(gbk("叶惠美"), 30, '\0');
    data += "2003";
    data += field("", 30, '\0');
    data += static_cast<char>(13);
    return data;
}

std::string withId3v2(std::size_t index)
{
    const testing::Id3Tag tag{
        .version = 3,
        .frames = {testing::textFrame("TIT2", 0, title(index)), testing::textFrame("TPE1", 0, gbk("周杰伦"))},
        .padding = 1024};
    // The ID3v2 tag goes in front of a whole 4096-byte file, so the ID3v1 tag still ends the file.
    return testing::id3v2Tag(tag) + mp3(index);
}

// The same kind of file, its tag holding one of the fifty Traditional Chinese songs in Big5.
std::string big5Mp3(std::size_t index)
{
    // Songs cycle by index, so with more files than songs each song recurs, told apart by the
    // number in its title.
    const testing::TaggedSong &song = testing::big5Songs()[index % testing::big5Songs().size()];
    std::string data = filler(kFileBytes - kTagBytes, static_cast<std::uint32_t>(index));
    data += "TAG";
    data += field(testing::encoded(song.title + " " + std::to_string(index), "BIG5"), 30, '\0');
    data += field(testing::encoded(song.artist, "BIG5"), 30, '\0');
    data += field(testing::encoded(song.album, "BIG5"), 30, '\0');
    data += "1990";
    data += field("", 30, '\0');
    data += static_cast<char>(13);
    return data;
}

std::string fileName(std::size_t index, std::size_t count)
{
    // For example, with a count of 10000 the width is 5 and index 42 becomes "00042.mp3"; std::min
    // stops the pad from going negative.
    const std::size_t width = std::max<std::size_t>(4, std::to_string(count).size());
    std::string digits = std::to_string(index);
    return std::string(width - std::min(width, digits.size()), '0') + digits + ".mp3";
}

void writeFile(const std::string &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    // Only a single write is made; a short write counts as failure. The descriptor is closed
    // before any throw.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (::close(fd) != 0 || !written)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> filesIn(const std::string &folder)
{
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        throw std::runtime_error("cannot list " + folder);
    std::vector<std::string> paths;
    // Every name starting with "." is skipped, which drops "." and ".." as well as hidden files.
    // The order is the listing's own, unsorted.
    while (const dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            paths.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    return paths;
}

std::string generatedFolder(const std::string &name, std::size_t count, std::string (*file)(std::size_t))
{
    namespace fs = std::filesystem;
    // The count is part of the folder's name, for example "mp3-10000", so that folders of
    // different sizes live side by side.
    const std::string folder = std::string(KELVARO_BENCH_DATA_DIR) + "/" + name + "-" + std::to_string(count);
    // The mark stands beside the folder, so that listing the folder meets only the MP3 files.
    const std::string mark = folder + ".complete";
    if (fs::exists(mark) && fs::is_directory(folder))
        return folder;
    // The mark goes first and is written again only after every file, so a build cut short leaves
    // no mark and is redone next time.
    fs::remove(mark);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (std::size_t i = 1; i <= count; ++i)
        writeFile(folder + "/" + fileName(i, count), file(i));
    writeFile(mark, std::to_string(count) + "\n");
    return folder;
}

} // namespace

std::string mp3Folder(std::size_t count)
{
    return generatedFolder("mp3", count, mp3);
}

std::string big5Folder(std::size_t count)
{
    return generatedFolder("big5", count, big5Mp3);
}

std::string id3v2Folder(std::size_t count)
{
    return generatedFolder("id3v2", count, withId3v2);
}

void warm(const std::string &folder)
{
    // The bytes are discarded: each file is read until read returns 0 or an error.
    std::array<char, 1 << 16> buffer{};
    for (const std::string &path : filesIn(folder)) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw std::runtime_error("cannot read " + path);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

engine::Session warmSession(std::size_t count)
{
    engine::Session session;
    // The folder is warmed before the session is returned.
    session.workPath = mp3Folder(count);
    warm(session.workPath);
    return session;
}

} // namespace kelvaro::bench
