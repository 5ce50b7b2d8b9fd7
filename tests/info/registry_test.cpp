// SPDX-License-Identifier: MIT
#include "memoryregistry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using kelvaro::test::MemoryRegistry;
using namespace kelvaro::ui;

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
    const std::string big(1025, 'x');
    const std::string fits = std::string(1023, 'y') + '\0';
    const std::vector<Row> rows = {
        {"text with its NUL", kRegSz, std::string("C:\\Tools\0", 9), true, "C:\\Tools"},
        {"text without a NUL", kRegSz, "C:\\Tools", true, "C:\\Tools"},
        {"only the last NUL goes", kRegSz, std::string("ab\0\0", 4), true, std::string("ab\0", 3)},
        {"empty text", kRegSz, "", true, ""},
        {"a lone NUL", kRegSz, std::string(1, '\0'), true, ""},
        {"GBK text", kRegSz, std::string("\xCF\xB5\xCD\xB3\0", 5), true, "系统"},
        {"1024 bytes fit", kRegSz, fits, true, std::string(1023, 'y')},
        {"1025 bytes count as missing", kRegSz, big, false, ""},
        {"number", kRegDword, std::string("\x78\x56\x34\x12", 4), true, "305419896"},
        {"number whose high byte is NUL", kRegDword, std::string("\x05\0\0\0", 4), true, "5"},
        {"largest number", kRegDword, "\xFF\xFF\xFF\xFF", true, "4294967295"},
        {"other type keeps the old text", kRegExpandSz, "%SystemRoot%", true, "old"},
        {"binary keeps the old text", kRegBinary, "\x01\x02", true, "old"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryRegistry registry;
        registry.set(kKey, "Value", {row.type, row.bytes});
        std::string keyVal = "old";
        EXPECT_EQ(GetKeyValue(registry, kHKeyLocalMachine, kKey, "Value", keyVal), row.result);
        EXPECT_EQ(keyVal, row.keyVal);
        EXPECT_EQ(registry.opened, 1);
        EXPECT_EQ(registry.closed, 1) << "the key is closed on every path";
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
    const std::vector<Row> rows = {
        {"no such key", kHKeyLocalMachine, "SOFTWARE\\Elsewhere", "Value", 0},
        {"another root", 0x80000001u, kKey, "Value", 0},
        {"no such value", kHKeyLocalMachine, kKey, "Other", 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MemoryRegistry registry;
        registry.set(kKey, "Value", {kRegSz, "text"});
        std::string keyVal = "old";
        EXPECT_FALSE(GetKeyValue(registry, row.root, row.key, row.value, keyVal));
        EXPECT_EQ(keyVal, "");
        EXPECT_EQ(registry.opened, row.opened);
        EXPECT_EQ(registry.closed, row.opened);
    }
}

TEST(GetKeyValue, DesktopRegistryHoldsNoKeys)
{
    std::string keyVal = "old";
    EXPECT_FALSE(
        GetKeyValue(systemRegistry(), kHKeyLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", keyVal));
    EXPECT_EQ(keyVal, "");
}

} // namespace
