// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_INFO_MEMORYREGISTRY_H
#define KELVARO_TESTS_INFO_MEMORYREGISTRY_H

#include "ui/info/registry.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace kelvaro::test {

// A registry in memory that answers like the Windows one and keeps count of what was opened and read.
class MemoryRegistry final : public ui::Registry
{
public:
    // A stored value: its registry type and its raw bytes, which may hold NULs.
    struct Value
    {
        std::uint32_t type = ui::kRegSz;
        std::string bytes;
    };

    // Creates the key and value as needed and overwrites any earlier value.
    void set(const std::string &path, const std::string &name, Value value) { m_keys[path][name] = std::move(value); }
    // Creates an empty key, so opening it succeeds while every value is missing.
    void addKey(const std::string &path) { m_keys[path]; }

    // Only keys under kHKeyLocalMachine exist; the access asked for is recorded even when the open
    // fails.
    ui::RegStatus openKey(ui::RegRoot root, std::string_view path, std::uint32_t access, ui::RegKey &key) override
    {
        lastAccess = access;
        const auto found = m_keys.find(std::string(path));
        if (root != ui::kHKeyLocalMachine || found == m_keys.end())
            return ui::kRegFileNotFound;
        // Handles count up from 1 and are never reused.
        key = ++m_lastHandle;
        m_open[key] = found->first;
        ++opened;
        return ui::kRegSuccess;
    }

    ui::RegStatus queryValue(ui::RegKey key, std::string_view name, std::uint32_t &type, unsigned char *data,
                             std::uint32_t &size) override
    {
        // The name is recorded even when the value is missing; a handle that is not open makes
        // at() throw std::out_of_range.
        queried.insert(std::string(name));
        const auto &values = m_keys.at(m_open.at(key));
        const auto found = values.find(std::string(name));
        if (found == values.end())
            return ui::kRegFileNotFound;
        const std::string &bytes = found->second.bytes;
        type = found->second.type;
        // The data is copied only when all of it fits; otherwise nothing is copied, size reports
        // the full length and kRegMoreData is returned, e.g. 1025 bytes against a size of 1024.
        const bool fits = bytes.size() <= size;
        if (fits)
            std::copy(bytes.begin(), bytes.end(), data);
        size = static_cast<std::uint32_t>(bytes.size());
        return fits ? ui::kRegSuccess : ui::kRegMoreData;
    }

    // Every call counts, whether or not the handle was open.
    ui::RegStatus closeKey(ui::RegKey key) override
    {
        m_open.erase(key);
        ++closed;
        return ui::kRegSuccess;
    }

    // Successful opens and all closes, so tests can check that every opened key was closed.
    int opened = 0;
    int closed = 0;
    std::uint32_t lastAccess = 0;
    std::set<std::string> queried;

private:
    std::map<std::string, std::map<std::string, Value>> m_keys;
    std::map<ui::RegKey, std::string> m_open;
    ui::RegKey m_lastHandle = 0;
};

} // namespace kelvaro::test

#endif
