// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_REGISTRY_H
#define KELVARO_UI_INFO_REGISTRY_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::ui {

// A registry of keys holding typed values, shaped after the Windows one so that the system-information
// lookup reads as it does there. Linux keeps no such registry; tests supply one in memory.
using RegRoot = std::uint32_t;
using RegKey = std::uintptr_t;
using RegStatus = long;

inline constexpr RegRoot kHKeyLocalMachine = 0x80000002u;

inline constexpr RegStatus kRegSuccess = 0;
inline constexpr RegStatus kRegFileNotFound = 2;
inline constexpr RegStatus kRegMoreData = 234;

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// Query access only: the lookup never writes.
inline constexpr std::uint32_t kKeyRead = 0x20019u;

class Registry
{
public:
    virtual ~Registry() = default;

    // Opens key `path` (bytes in the ANSI code page) below `root`; kRegSuccess and the handle in `key`, or an
    // error code.
    virtual RegStatus openKey(RegRoot root, std::string_view path, std::uint32_t access, RegKey &key) = 0;

    // Reads value `name` of an open key: its type into `type` and its bytes into `data`, which holds `size`
    // bytes; `size` becomes the value's length. A value longer than the buffer gives kRegMoreData.
    virtual RegStatus queryValue(RegKey key, std::string_view name, std::uint32_t &type, unsigned char *data,
                                 std::uint32_t &size) = 0;

    virtual RegStatus closeKey(RegKey key) = 0;

protected:
    Registry() = default;
    Registry(const Registry &) = default;
    Registry &operator=(const Registry &) = default;
};

// The desktop's registry. Linux has none, so no key opens.
Registry &systemRegistry();

// Reads value `SubKeyRef` of key `KeyName` below `KeyRoot` into `KeyVal`: text decoded from GBK, a number as
// decimal text; a value of another type leaves `KeyVal` as it was. Returns false, with `KeyVal` empty, when the
// key does not open or the value cannot be read or is longer than 1024 bytes. The key is always closed again.
bool GetKeyValue(Registry &registry, RegRoot KeyRoot, std::string_view KeyName, std::string_view SubKeyRef,
                 std::string &KeyVal);

} // namespace kelvaro::ui

#endif
