// SPDX-License-Identifier: MIT
#include "engine/gbk.h"

#include <gtest/gtest.h>

using namespace kelvaro::engine;

TEST(Gbk, CharactersFollowTheLeadByteRule)
{
    struct Case
    {
        std::string bytes;
        std::size_t n;
        std::size_t wantBytes;
        std::size_t wantChars;
    } cases[] = {
        {.bytes = "abc", .n = 2, .wantBytes = 2, .wantChars = 2},
        {.bytes = "\xB8\xE8\xC7\xFA"
                  "a",
         .n = 2,
         .wantBytes = 4,
         .wantChars = 2},
        {.bytes = std::string("\x00\x00\x41", 3),
         .n = 3,
         .wantBytes = 3,
         .wantChars = 3}, // NUL is a character of its own
        {.bytes = "\x80\xFF"
                  "a",
         .n = 3,
         .wantBytes = 3,
         .wantChars = 3},                                               // 0x80 and 0xFF lead nothing
        {.bytes = "\x81\x20x", .n = 1, .wantBytes = 2, .wantChars = 1}, // any byte after a lead byte belongs to it
        {.bytes = "a\xB8", .n = 5, .wantBytes = 2, .wantChars = 2}, // a lead byte that ends the data is one character
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const GbkSpan span = takeGbkChars(c.bytes, c.n);
        EXPECT_EQ(span.bytes, c.wantBytes);
        EXPECT_EQ(span.chars, c.wantChars);
    }
}

TEST(Gbk, DecodesAndNeverFails)
{
    struct Case
    {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"Song 1", "Song 1"},
        {"\xB8\xE8\xC7\xFA", "歌曲"},
        {"\x80", "€"},
        {"a\x81\x20"
         "b",
         "a\uFFFD"
         "b"}, // undefined pair: one replacement, the space goes with it
        {"\xFF", "\uFFFD"},
        {"\xB8\xE8\xC7", "歌\uFFFD"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(decodeGbk(c.bytes), c.utf8);
    }
}

TEST(Gbk, InvalidUtf8BecomesReplacementCharacters)
{
    EXPECT_EQ(toValidUtf8("歌曲.mp3"), "歌曲.mp3");
    EXPECT_EQ(toValidUtf8("a\xB8\xE8.mp3"), "a\uFFFD\uFFFD.mp3");
    EXPECT_EQ(toValidUtf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD"); // an encoded surrogate is not text
    EXPECT_EQ(toValidUtf8("\xC0\xAF"), "\uFFFD\uFFFD");           // nor is an overlong "/"
}

TEST(Gbk, NamesShowAsUtf8ElseAsGbk)
{
    struct Case
    {
        const char *bytes;
        const char *shown;
    } cases[] = {
        {"歌曲.mp3", "歌曲.mp3"},                     // UTF-8 stays as it is
        {"\xB8\xE8\xC7\xFA.mp3", "歌曲.mp3"},         // GBK bytes are decoded
        {"\xB8\xE8\xC7.mp3", "歌\uFFFDmp3"},          // a lead byte takes the "." with it: not a character
        {"01 \xB8\xE8\xC7\xFA\xFF", "01 歌曲\uFFFD"}, // 0xFF fits neither
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(displayName(c.bytes), c.shown);
    }
}
