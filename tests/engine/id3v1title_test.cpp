// SPDX-License-Identifier: MIT
#include "engine/id3v1title.h"
#include "tests/support/mp3file.h"

#include <gtest/gtest.h>
#include <string>

using namespace kelvaro::engine;
using namespace kelvaro::testing;

namespace {

const std::string kGe = gbk("歌"); // one double-byte character

} // namespace

TEST(Id3v1Title, CutSpaceKeepsWhatLiesInsideTheField)
{
    struct Case
    {
        const char *what;
        std::string raw;
        std::string want;
    } cases[] = {
        {"empty", "", ""},
        {"last character never examined", "ab" + kGe, "ab" + kGe},
        {"one double-byte drops one from the end", kGe + "abc", kGe + "ab"},
        {"NUL after the first pass", kGe + std::string("a\0bc", 4), kGe + "a"},
        {"trail byte 0 is no NUL", std::string("\x81\x00z", 3), std::string("\x81\x00", 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutSpace(c.raw), c.want);
    }
}

TEST(Id3v1Title, OnlyACharacterAcrossTheFieldsEndIsDropped)
{
    // Longer raw titles than a read gives keep what the passes keep: only a character that begins inside
    // the 30-byte field and ends beyond it goes.
    EXPECT_EQ(CutSpace(std::string(40, 'a')), std::string(40, 'a'));
    EXPECT_EQ(CutSpace(std::string(29, 'a') + kGe + "b"), std::string(29, 'a'))
        << "the double-byte character drops 'b' and then goes itself, across the field's end";
    EXPECT_EQ(CutSpace(std::string(28, 'a') + kGe + "b"), std::string(28, 'a') + kGe) << "inside the field: kept";
    EXPECT_EQ(CutSpace(std::string(29, 'a') + kGe + std::string(1, '\0')), std::string(29, 'a'))
        << "also when a NUL follows it";
}
