// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_MP3FILE_H
#define KELVARO_TESTS_MP3FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::testing {

// UTF-8 text in the encoding iconv knows as `encoding`; throws when it has no such form.
std::string encoded(std::string_view utf8, const char *encoding);

// UTF-8 to code page 936 bytes, for writing titles as a Chinese system would.
std::string gbk(std::string_view utf8);

// The 30-byte title field: `title` (raw bytes) padded with `pad` up to 30 bytes; longer titles are cut.
std::string titleField(std::string_view title, char pad = '\0');

// An MP3-like file: `audioBytes` of frame-ish filler without the letters "TAG", then a standard
// 128-byte ID3v1 tag whose title field is `field` (exactly 30 bytes, see titleField) and whose other
// fields are filled with `rest` bytes.
std::string mp3WithTag(std::string_view field, std::size_t audioBytes = 1000, char rest = 'x');

// The same filler with no tag at all.
std::string mp3WithoutTag(std::size_t audioBytes = 1000);

// An APEv2 tag as taggers append it: a header when `withHeader`, one item "Title" holding `title`, and the
// footer, whose size counts the item and the footer as the format says. `sizeDelta` is added to the size
// written in the footer, to make a damaged one.
std::string apeTag(std::string_view title, bool withHeader = true, std::int64_t sizeDelta = 0);

} // namespace kelvaro::testing

#endif
