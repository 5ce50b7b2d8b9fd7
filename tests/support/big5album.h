// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_BIG5ALBUM_H
#define KELVARO_TESTS_BIG5ALBUM_H

#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::testing {

// A song as the tags of an album from Hong Kong or Taiwan hold it; UTF-8 text.
struct TaggedSong
{
    std::string title;
    std::string artist;
    std::string album;
};

// Fifty well-known songs in Traditional Chinese, with their singers and an album each.
const std::vector<TaggedSong> &big5Songs();

// A standard ID3v1 tag's fields of `song` in the code page iconv knows as `encoding`: each text cut to its 30 bytes
// and padded with NULs.
std::string id3v1Fields(const TaggedSong &song, const char *encoding);

// An MP3-like file (see mp3WithTag) whose ID3v1 tag holds `song` in `encoding`.
std::string mp3WithSong(const TaggedSong &song, const char *encoding);

} // namespace kelvaro::testing

#endif
