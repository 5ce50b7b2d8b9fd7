// SPDX-License-Identifier: MIT
#include "memoryregistry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using kelvaro::test::MemoryRegistry;
using namespace kelvaro::ui;

// The key under which each row stores its value.
const std::string kKey = "SOFTWARE\\Vendor\\Tool";

TEST(GetKeyValue, ReadsValuesByType)
{
    struct Row
    {
        const char *name;
        std::uint32_t type;
        std::string bytes;
        bool result;
        std::string keyVal;
    };
    // One byte more than the 1024 that fit, and exactly 1024 bytes ending in a NUL.
    const std::string big(1025, 'x');
    const std::string fits = std::string(1023, 'y') + '\0';
    // keyVal starts as "old". A text loses at most one trailing NUL; GBK bytes come back as
    // Chinese text; a DWORD is read little-endian and written in decimal, e.g. bytes 78 56 34 12
    // give 0x12345678 = 305419896; other types succeed but leave the text alone.
    const std::vector<Row> rows = {
        {.name = "text with its NUL",
         .type = kRegSz,
         .bytes = std::string("C:\\Tools\0", 9),
         .result = true,
         .keyVal = "C:\\Tools"},
        {.name = "text without a NUL", .type = kRegSz, .bytes = "C:\\Tools", .result = true, .keyVal = "C:\\Tools"},
        {.name = "only the last NUL goes",
         .type = kRegSz,
         .bytes = std::string("ab\0\0", 4),
         .result = true,
         .keyVal = std::string("ab\0", 3)},
        {.name = "empty text", .type = kRegSz, .bytes = "", .result = true, .keyVal = ""},
        {.name = "a lone NUL", .type = kRegSz, .bytes = std::string(1, '\0'), .result = true, .keyVal = ""},
        {.name = "GBK text",
         .type = kRegSz,
         .bytes = std::string("\xCF\xB5\xCD\xB3\0", 5),
         .result = true,
         .keyVal = "系统"},
        {.name = "1024 bytes fit", .type = kRegSz, .bytes = fits, .result = true, .keyVal = std::string(1023, 'y')},
        {.name = "1025 bytes count as missing", .type = kRegSz, .bytes = big, .result = false, .keyVal = ""},
        {.name = "number",
         .type = kRegDword,
         .bytes = std::string("\x78\x56\x34\x12", 4),
         .result = true,
         .keyVal = "305419896"},
        {.name = "number whose high byte is NUL",
         .type = kRegDword,
         .bytes = std::string("\x05\0\0\0", 4),
         .result = true,
         .keyVal = "5"},
        {.name = "largest number",
         .type = kRegDword,
         .bytes = "\xFF\xFF\xFF\xFF",
         .result = true,
         .keyVal = "4294967295"},
        {.name = "other type keeps the old text",
         .type = kRegExpandSz,
         .bytes = "%SystemRoot%",
         .result = true,
         .keyVal = "old"},
        {.name = "binary keeps the old text", .type = kRegBinary, .bytes = "\x01\x02", .result = true, .keyVal = "old"},
    };
    // A fresh registry for each row, so its open and close counts belong to that row alone.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryRegistry registry;
        registry.set(kKey, "Value", {row.type, row.bytes});
        std::string keyVal = "old";
        EXPECT_EQ(GetKeyValue(registry, kHKeyLocalMachine, kKey, "Value", keyVal), row.result);
        EXPECT_EQ(keyVal, row.keyVal);
        EXPECT_EQ(registry.opened, 1);
        EXPECT_EQ(registry.closed, 1) << "the key is closed on every path";
        // The key is opened with kKeyRead access.
        EXPECT_EQ(registry.lastAccess, kKeyRead);
    }
}

TEST(GetKeyValue, MissingKeyOrValueEmptiesTheText)
{
    struct Row
    {
        const char *name;
        RegRoot root;
        std::string key;
        std::string value;
        int opened;
    };
    // A missing key is never opened; a root other than kHKeyLocalMachine fails like a missing key;
    // a missing value is opened once and closed once.
    const std::vector<Row> rows = {
        {.name = "no such key", .root = kHKeyLocalMachine, .key = "SOFTWARE\\Elsewhere", .value = "Value", .opened = 0},
        {.name = "another root", .root = 0x80000001u, .key = kKey, .value = "Value", .opened = 0},
        {.name = "no such value", .root = kHKeyLocalMachine, .key = kKey, .value = "Other", .opened = 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryRegistry registry;
        registry.set(kKey, "Value", {kRegSz, "text"});
        std::string keyVal = "old";
        EXPECT_FALSE(GetKeyValue(registry, row.root, row.key, row.value, keyVal));
        // Every failure empties the text.
        EXPECT_EQ(keyVal, "");
        EXPECT_EQ(registry.opened, row.opened);
        EXPECT_EQ(registry.closed, row.opened);
    }
}

TEST(GetKeyValue, DesktopRegistryHoldsNoKeys)
{
    std::string keyVal = "old";
    // The registry on this desktop holds no keys, so even the system information key is missing
    // and the text is emptied.
    EXPECT_FALSE(
        GetKeyValue(systemRegistry(), kHKeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", keyVal));
    EXPECT_EQ(keyVal, "");
}

} // namespace
