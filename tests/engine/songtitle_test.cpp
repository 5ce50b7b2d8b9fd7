// SPDX-License-Identifier: MIT
#include "engine/songtitle.h"

#include <gtest/gtest.h>
#include <string>

using namespace kelvaro::engine;

// Only trailing blanks, line ends and NUL bytes are cut; a leading space or a final dot stays.
TEST(SongTitle, CutRightSpace)
{
    // The length 5 keeps both NUL bytes in that input, where the bare literal would end at the
    // first.
    struct Case
    {
        std::string in;
        std::string want;
    } cases[] = {
        {"abc \t\r\n", "abc"}, {std::string("abc\0\0", 5), "abc"},
        {"歌 ", "歌"},         {"abc. ", "abc."},
        {"   ", ""},           {"", ""},
        {" a", " a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(cut_right_space(c.in), c.want);
    }
}
