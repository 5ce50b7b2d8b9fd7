// SPDX-License-Identifier: MIT
#include "tests/support/id3v2tag.h"

#include "tests/support/mp3file.h"

namespace kelvaro::testing {

namespace {

// Writes `bytes` bytes, most significant first, and drops any higher bits; for example 300 in 3
// bytes gives 00 01 2C.
std::string bigEndian(std::uint32_t n, int bytes)
{
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((n >> shift) & 0xFF);
    return out;
}

std::string flagBytes(std::uint16_t flags)
{
    return bigEndian(flags, 2);
}

// In version 2.4, unsynchronisation is done per frame, whether the frame or the tag asks for it,
// but the frame flag is set only for the frame's own request. The size is taken after that, so the
// header matches the bytes that follow.
std::string frameBytes(const Id3Frame &frame, const Id3Tag &tag)
{
    std::string data = frame.data;
    std::uint16_t flags = frame.flags;
    if (tag.version == 4 && (frame.unsynchronised || tag.unsynchronised))
        data = unsynchronise(data);
    if (tag.version == 4 && frame.unsynchronised)
        flags |= id3v2flags::kUnsynchronised24;
    const auto size = static_cast<std::uint32_t>(data.size());
    // Version 2.2 has a 3-byte size and no flags, and 2.3 has a 4-byte plain size plus flags.
    // Version 2.4 uses a synchsafe size unless sizeField forces a plain big-endian one.
    switch (tag.version) {
    case 2:
        return frame.id + bigEndian(frame.sizeField.value_or(size), 3) + data;
    case 3:
        return frame.id + bigEndian(frame.sizeField.value_or(size), 4) + flagBytes(flags) + data;
    default:
        return frame.id + (frame.sizeField ? bigEndian(*frame.sizeField, 4) : synchsafe(size)) + flagBytes(flags) +
               data;
    }
}

// The 2.3 extended header's flag for a CRC, which the reader steps over unread.
constexpr std::uint16_t kCrc23 = 0x8000;

// Version 2.2 gets no bytes, only the tag flag. In 2.3 the size counts what follows it: 6 (flags 2
// + padding 4), or 10 with the 4-byte CRC. In 2.4 the size counts the whole header: 4 + 1 + 1 = 6,
// or 4 + 1 + 7 = 12.
std::string extendedHeaderBytes(const Id3Tag &tag)
{
    const bool crc = tag.extendedHeader == ExtendedHeader::WithCrc;
    const auto padding = static_cast<std::uint32_t>(tag.padding);
    if (tag.extendedHeader == ExtendedHeader::None || tag.version == 2)
        return {};
    if (tag.version == 3)
        return bigEndian(crc ? 10 : 6, 4) + flagBytes(crc ? kCrc23 : 0) + bigEndian(padding, 4) +
               (crc ? std::string("\xFF\xE0\xFF\x00", 4) : "");
    return synchsafe(crc ? 12 : 6) + std::string("\x01", 1) +
           (crc ? std::string("\x20\x05\x01\x7F\x7F\x7F\x7F", 7) : std::string(1, '\0'));
}

} // namespace

// Keeps 28 bits as four 7-bit groups with the top bit clear, most significant first; for example
// 300 gives 00 00 02 2C.
std::string synchsafe(std::uint32_t n)
{
    std::string out;
    for (int shift = 21; shift >= 0; shift -= 7)
        out += static_cast<char>((n >> shift) & 0x7F);
    return out;
}

// `last` is tested first, so a trailing 0xFF gains its NUL without reading past the end; for
// example FF E0 becomes FF 00 E0.
std::string unsynchronise(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        const bool last = i + 1 == bytes.size();
        if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
            (last || static_cast<unsigned char>(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == '\0'))
            out += '\0';
    }
    return out;
}

std::string utf16(std::string_view utf8, bool bigEndian)
{
    return encoded(utf8, bigEndian ? "UTF-16BE" : "UTF-16LE");
}

std::string textData(std::uint8_t encoding, std::string_view text)
{
    return static_cast<char>(encoding) + std::string(text);
}

Id3Frame textFrame(std::string id, std::uint8_t encoding, std::string_view text)
{
    return Id3Frame{.id = std::move(id), .data = textData(encoding, text)};
}

// The padding lies inside the declared size. For 2.2 and 2.3 the whole body is unsynchronised,
// extended header and padding included, and 2.4 frames were already unsynchronised in frameBytes.
// The size counts the body after that, not the 10-byte header or the footer.
std::string id3v2Tag(const Id3Tag &tag)
{
    std::string body = extendedHeaderBytes(tag);
    for (const Id3Frame &frame : tag.frames)
        body += frameBytes(frame, tag);
    body.append(tag.padding, '\0');
    std::uint8_t flags = 0;
    if (tag.unsynchronised) {
        flags |= id3v2flags::kUnsynchronised;
        if (tag.version < 4)
            body = unsynchronise(body);
    }
    if (tag.extendedHeader != ExtendedHeader::None)
        flags |= id3v2flags::kExtendedHeader;
    if (tag.footer)
        flags |= id3v2flags::kFooter;
    const std::string size = synchsafe(tag.sizeField.value_or(static_cast<std::uint32_t>(body.size())));
    // The version byte, a revision of 0, then the flags; the footer repeats these after "3DI".
    const std::string versionAndFlags{static_cast<char>(tag.version), '\0', static_cast<char>(flags)};
    std::string out = "ID3" + versionAndFlags + size + body;
    if (tag.footer)
        out += "3DI" + versionAndFlags + size;
    return out;
}

} // namespace kelvaro::testing
