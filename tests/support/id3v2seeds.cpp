// SPDX-License-Identifier: MIT
// Writes the ID3v2 fuzzer's seed files into the folder given: one tag for each version, encoding and layout the
// reader tells apart, built by the tests' generator. fuzz/corpus/make-corpus.sh runs it.
#include "tests/support/id3v2tag.h"
#include "tests/support/mp3file.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace kelvaro::testing;

namespace {

// Each seed is a whole file: the ID3v2 tag, then 200 bytes of filler, then an ID3v1 tag with a GBK
// title, so the reader is also fed a file that carries both tags.
std::string withAudio(const Id3Tag &tag)
{
    return id3v2Tag(tag) + mp3WithTag(titleField(gbk("歌曲")), 200);
}

// `text` must already be bytes in the encoding that `encoding` names; nothing here converts it.
Id3Frame title(std::uint8_t encoding, std::string_view text)
{
    return textFrame("TIT2", encoding, text);
}

// Each pair holds a file name, used as is under the folder that main is given, and the file's
// bytes.
std::vector<std::pair<std::string, std::string>> seeds()
{
    // Encoding 1 needs a byte order mark before the text, and utf16() writes none, so the seeds
    // prepend this little-endian one.
    const std::string le = "\xFF\xFE";
    const std::string gbkTitle = gbk("爱你一万年");
    const Id3Frame artist = textFrame("TPE1", 0, gbk("周杰伦"));
    // The length argument of 14 keeps the embedded NULs that a bare literal would stop at. When
    // unsynchronised, each of the 1000 0xFF bytes is followed by 0xFF or ends the data, so each
    // gains a NUL and the run doubles.
    Id3Frame picture{.id = "APIC", .data = std::string("\0image/jpeg\0\x03\0", 14) + std::string(1000, '\xFF')};
    // The group byte and a synchsafe data length come first, because the two flags announce them.
    // The length is 11: the encoding byte plus the 10 GBK bytes of the five-character title.
    Id3Frame grouped{.id = "TIT2", .data = "\x07" + synchsafe(11) + textData(0, gbkTitle)};
    grouped.flags = id3v2flags::kGrouped24 | id3v2flags::kDataLength24;
    // In version 2.4, frameBytes unsynchronises this frame's data and sets its unsynchronised
    // flag.
    grouped.unsynchronised = true;
    Id3Frame plainSize = textFrame("TPE1", 0, std::string(299, 'a'));
    // 299 letters plus the encoding byte make 300 bytes. Written plain big-endian (00 00 01 2C)
    // instead of synchsafe (00 00 02 2C), the two forms differ because 300 is over 127.
    plainSize.sizeField = 300;
    const Id3Frame compressed{
        .id = "TIT2",
        .data = std::string("\0\0\0\x07\x78\x9C\x63\xF0\xC8\x4C\x49\x49\xCD\x03\x00\x07\xB8\x02\x4D", 19),
        .flags = id3v2flags::kCompressed23};
    // The single byte before the text data is the extra byte that the encryption flag adds to the
    // frame.
    const Id3Frame encrypted{.id = "TIT2", .data = "\x01" + textData(0, "Secret"), .flags = id3v2flags::kEncrypted24};
    // A picture longer than every read ahead but the reader's own, and frames by the hundred: the walk steps
    // over the one and through the others.
    Id3Frame bigPicture = picture;
    // Makes 14 + 1000 + 2000 = 3014 bytes of picture data.
    bigPicture.data += std::string(2000, '\xE0');
    Id3Frame bigPicture22 = bigPicture;
    bigPicture22.id = "PIC";
    // Each frame's data is one NUL: encoding 0 and an empty text.
    const std::vector<Id3Frame> many(150, Id3Frame{.id = "TXXX", .data = std::string(1, '\0')});
    const std::vector<Id3Frame> many22(150, Id3Frame{.id = "TP1", .data = std::string(1, '\0')});
    // Takes the vector by value, so the shared `many` lists stay as they are and each seed gets
    // its own copy that ends in the title.
    const auto then = [](std::vector<Id3Frame> frames, Id3Frame last) {
        frames.push_back(std::move(last));
        return frames;
    };
    // The title is placed after other frames in several seeds, so the reader has to walk past them
    // to reach it. "no-tag" has only an ID3v1 tag, after 400 bytes of filler.
    return {
        {"v22-latin1", withAudio({.version = 2, .frames = {textFrame("TT2", 0, "Song")}})},
        {"v23-gbk-padded", withAudio({.version = 3, .frames = {artist, title(0, gbkTitle)}, .padding = 64})},
        {"v23-unsynchronised-crc", withAudio({.version = 3,
                                              .frames = {title(0, "\xFF\xE0" + gbkTitle), artist},
                                              .unsynchronised = true,
                                              .extendedHeader = ExtendedHeader::WithCrc})},
        {"v23-itunes-tt2", withAudio({.version = 3, .frames = {textFrame(std::string("TT2\0", 4), 0, "Song")}})},
        {"v23-compressed", withAudio({.version = 3, .frames = {compressed}})},
        {"v24-utf16-bom", withAudio({.version = 4, .frames = {title(1, le + utf16("爱你一万年", false))}})},
        {"v24-utf16-pair", withAudio({.version = 4, .frames = {title(1, le + utf16("a🎵", false))}})},
        {"v24-utf16be-two-strings",
         withAudio({.version = 4, .frames = {title(2, utf16("一", true) + std::string(2, '\0') + utf16("二", true))}})},
        {"v24-utf8", withAudio({.version = 4, .frames = {title(3, "爱你一万年")}})},
        {"v24-footer-extended", withAudio({.version = 4,
                                           .frames = {artist, title(0, gbkTitle)},
                                           .extendedHeader = ExtendedHeader::WithCrc,
                                           .footer = true})},
        {"v24-grouped-length-unsynchronised", withAudio({.version = 4, .frames = {grouped}})},
        {"v24-plain-size", withAudio({.version = 4, .frames = {plainSize, title(0, "Song")}})},
        {"v24-encrypted", withAudio({.version = 4, .frames = {encrypted}})},
        {"v24-title-after-picture", withAudio({.version = 4, .frames = {picture, title(0, gbkTitle)}})},
        {"v22-title-after-big-picture",
         withAudio({.version = 2, .frames = {bigPicture22, textFrame("TT2", 0, "Song")}})},
        {"v23-title-after-big-picture", withAudio({.version = 3, .frames = {bigPicture, title(0, gbkTitle)}})},
        {"v24-title-after-big-picture-padded",
         withAudio({.version = 4, .frames = {bigPicture, title(0, "Caf\xE9")}, .padding = 100})},
        {"v23-unsynchronised-title-after-picture",
         withAudio({.version = 3, .frames = {picture, title(0, "\xFF\xE0" + gbkTitle)}, .unsynchronised = true})},
        {"v22-many-frames", withAudio({.version = 2, .frames = then(many22, textFrame("TT2", 0, "Song"))})},
        {"v23-many-frames", withAudio({.version = 3, .frames = then(many, title(0, gbkTitle))})},
        {"v24-many-frames-footer",
         withAudio({.version = 4, .frames = then(many, title(3, "爱你一万年")), .footer = true})},
        {"no-tag", mp3WithTag(titleField(gbk("歌曲")), 400)},
    };
}

} // namespace

// Exits with 2 on wrong usage and with 1 at the first file that fails, leaving the files before it
// written; otherwise it exits with 0.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const auto &[name, bytes] : seeds()) {
        // The folder must already exist, since the stream does not create it.
        std::ofstream out(std::string(argv[1]) + "/" + name, std::ios::binary);
        out << bytes;
        // A failed open or a failed write both leave the stream in a failed state, which this
        // single check catches.
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], name.c_str());
            return 1;
        }
    }
    return 0;
}
