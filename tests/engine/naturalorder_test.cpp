// SPDX-License-Identifier: MIT
#include "engine/naturalorder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace kelvaro::engine;

// Checks that digit runs sort by value, with ties such as 2 and 02 in a fixed order, and that
// naturalLess is a strict order. It also checks that sorting by naturalKey, with a byte-order
// tiebreak, matches naturalLess, and that sortNatural in place gives the same order as std::sort
// with naturalLess.
TEST(NaturalOrder, SortsNumbersByValue)
{
    std::vector<std::string> sorted = {"10.mp3", "b.mp3", "2.mp3", "A.mp3", "02.mp3", "1.mp3"};
    sortNatural(sorted);
    EXPECT_EQ(sorted, (std::vector<std::string>{"1.mp3", "2.mp3", "02.mp3", "10.mp3", "A.mp3", "b.mp3"}));

    std::vector<std::string> names = {"10.mp3", "9.mp3",  "b.mp3", "01.mp3", "1.mp3",   "A10.mp3",
                                      "a2.mp3", "歌.mp3", "B.mp3", "2.mp3",  "100.mp3", "a.mp3"};
    std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return naturalLess(a, b); });
    // Runs compare whole: "a" is a prefix of "a.mp", so a2.mp3 comes before a.mp3.
    const std::vector<std::string> want = {"1.mp3",  "01.mp3",  "2.mp3", "9.mp3", "10.mp3", "100.mp3",
                                           "a2.mp3", "A10.mp3", "a.mp3", "B.mp3", "b.mp3",  "歌.mp3"};
    EXPECT_EQ(names, want);
}

TEST(NaturalOrder, IsAStrictOrder)
{
    // The names include the empty string, case-only and zero-padding-only differences, a space and
    // a multibyte name.
    const std::vector<std::string> names = {"a", "A", "a1", "a01", "a1b", "1", "01", "", "a 1", "歌", "z", "Z10"};
    for (const std::string &a : names) {
        // No name is less than itself.
        EXPECT_FALSE(naturalLess(a, a)) << a;
        for (const std::string &b : names) {
            if (a != b) {
                // For two different names exactly one order holds, so no pair is equal or ordered
                // both ways.
                EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
            }
        }
    }
}

// The scan sorts by keys; any pair they order differently from the comparison would be listed wrongly.
TEST(NaturalOrder, SortKeysAgreeWithTheComparison)
{
    const std::string alphabet = "0019aAbZ.- _~\xB8\xE8\x80";
    // A fixed seed makes any failing pair repeat on every run.
    std::mt19937 random(7);
    const auto name = [&] {
        // Names are 0 to 7 characters long, so empty names and short digit runs come up often.
        std::string text(random() % 8, ' ');
        for (char &c : text)
            c = alphabet[random() % alphabet.size()];
        return text;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::string a = name();
        const std::string b = name();
        const std::string ka = naturalKey(a);
        const std::string kb = naturalKey(b);
        // Keys alone may tie, so equal keys fall back to plain byte order; naturalLess must agree
        // with this in every case.
        const bool byKey = ka < kb || (ka == kb && a < b);
        ASSERT_EQ(byKey, naturalLess(a, b)) << "'" << a << "' / '" << b << "'";
    }
}

// The scan puts a large folder's names in place one cycle at a time; any slip loses or doubles a name.
TEST(NaturalOrder, SortingInPlaceGivesTheComparisonsOrder)
{
    const std::string alphabet = "0123aAbZ.歌";
    std::mt19937 random(11);
    // The sizes cover an empty list, a single name, one swap, a small list and a large one.
    for (const std::size_t count : {0u, 1u, 2u, 17u, 5000u}) {
        std::vector<std::string> names(count);
        for (std::string &name : names) {
            name.resize(random() % 12);
            for (char &c : name)
                c = alphabet[random() % alphabet.size()];
            name += ".mp3";
        }
        std::vector<std::string> want = names;
        // std::sort with naturalLess gives the expected order for sortNatural to match.
        std::sort(want.begin(), want.end(), [](const auto &a, const auto &b) { return naturalLess(a, b); });
        sortNatural(names);
        EXPECT_EQ(names, want) << count << " names";
    }
}
