// SPDX-License-Identifier: MIT
#include "engine/paths.h"

#include <gtest/gtest.h>

using namespace kelvaro::engine;

TEST(Paths, JoinsWithOneSlash)
{
    // A folder gains exactly one trailing slash; an empty folder becomes the root.
    EXPECT_EQ(add_full_path("/music"), "/music/");
    EXPECT_EQ(add_full_path("/music/"), "/music/");
    EXPECT_EQ(add_full_path("/"), "/");
    EXPECT_EQ(add_full_path(""), "/");
    EXPECT_EQ(joinPath("/music", "a.mp3"), "/music/a.mp3");
    EXPECT_EQ(joinPath("/music/", "a.mp3"), "/music/a.mp3");
    // A name joined to an empty folder stays relative rather than gaining a leading slash.
    EXPECT_EQ(joinPath("", "a.mp3"), "a.mp3") << "a relative name stays relative";
}

TEST(Paths, PlainNamesStayInTheirFolder)
{
    // Only a slash divides a path, so names made of dots or holding a backslash are plain; empty,
    // ".", ".." and any name with a slash are not.
    for (const char *name : {"a.mp3", ".mp3", "...", "a b", "\\x"})
        EXPECT_TRUE(isPlainName(name)) << name;
    for (const char *name : {"", ".", "..", "/a", "a/", "../a"})
        EXPECT_FALSE(isPlainName(name)) << name;
}
