// SPDX-License-Identifier: MIT
#include "ui/info/registry.h"

#include "engine/gbk.h"

#include <array>

namespace kelvaro::ui {

namespace {

// No key ever opens here, so GetKeyValue returns false and StartSysInfo falls back to the viewers
// found on the PATH.
class NoRegistry final : public Registry
{
public:
    RegStatus openKey(RegRoot, std::string_view, std::uint32_t, RegKey &) override { return kRegFileNotFound; }
    RegStatus queryValue(RegKey, std::string_view, std::uint32_t &, unsigned char *, std::uint32_t &) override
    {
        return kRegFileNotFound;
    }
    RegStatus closeKey(RegKey) override { return kRegSuccess; }
};

// Closes the key when it goes out of scope, but only if open() succeeded, so every return from
// GetKeyValue releases a key it opened.
class OpenKey
{
public:
    explicit OpenKey(Registry &registry) : m_registry(registry) {}
    ~OpenKey()
    {
        if (m_open)
            m_registry.closeKey(m_key);
    }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    bool open(RegRoot root, std::string_view path)
    {
        m_open = m_registry.openKey(root, path, kKeyRead, m_key) == kRegSuccess;
        return m_open;
    }
    RegKey handle() const { return m_key; }

private:
    Registry &m_registry;
    RegKey m_key = 0;
    bool m_open = false;
};

// A number may arrive short of its 4 bytes: a high NUL byte is dropped like a text's terminator.
std::string dwordText(std::string_view bytes)
{
    std::uint32_t value = 0;
    // The bytes are read little-endian, and any past the fourth are ignored: {0x2C, 0x01} gives 44
    // + 256 = 300.
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return std::to_string(value);
}

} // namespace

Registry &systemRegistry()
{
    static NoRegistry registry;
    return registry;
}

bool GetKeyValue(Registry &registry, RegRoot KeyRoot, std::string_view KeyName, std::string_view SubKeyRef,
                 std::string &KeyVal)
{
    constexpr std::uint32_t kBufferSize = 1024;
    OpenKey key(registry);
    std::array<unsigned char, kBufferSize> buffer{};
    std::uint32_t size = kBufferSize;
    std::uint32_t type = 0;
    // The checks short-circuit, so queryValue runs only on an open key. The size check rejects a
    // registry that reports a length larger than the buffer it was given.
    if (!key.open(KeyRoot, KeyName) ||
        registry.queryValue(key.handle(), SubKeyRef, type, buffer.data(), size) != kRegSuccess || size > kBufferSize) {
        KeyVal.clear();
        return false;
    }
    // One trailing NUL is dropped: a text value "abc\0" of size 4 becomes "abc". For a number, a
    // dropped high zero byte changes nothing.
    std::string_view bytes(reinterpret_cast<const char *>(buffer.data()), size);
    if (!bytes.empty() && bytes.back() == '\0')
        bytes.remove_suffix(1);
    // Any other type, such as kRegExpandSz or kRegBinary, still counts as found and returns true.
    if (type == kRegSz)
        KeyVal = engine::decodeGbk(bytes);
    else if (type == kRegDword)
        KeyVal = dwordText(bytes);
    return true;
}

} // namespace kelvaro::ui
