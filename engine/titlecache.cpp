// SPDX-License-Identifier: MIT
#include "engine/titlecache.h"

#include "engine/racytime.h"

#include <unordered_set>

namespace kelvaro::engine {

void TitleCache::useFolder(const std::string &folder, const TitleRules &rules)
{
    if (folder == m_folder && rules == m_rules)
        return;
    m_folder = folder;
    m_rules = rules;
    m_entries.clear();
}

const FileTitle *TitleCache::find(const std::string &name, const FileState &current) const
{
    const auto found = m_entries.find(name);
    return found != m_entries.end() && found->second.state == current ? &found->second.title : nullptr;
}

void TitleCache::remember(const std::string &name, const FileState &state, FileTitle title, std::int64_t readStartNs)
{
    if (isRacy(state, readStartNs)) {
        m_entries.erase(name);
        return;
    }
    m_entries.insert_or_assign(name, Entry{state, std::move(title)});
}

// The move changes only the change time; the contents were trusted before it, so they still are. Any
// other difference means another program got in between, and the title is read again next time.
void TitleCache::moved(const std::string &from, const std::string &to, const FileState &after)
{
    const auto found = m_entries.find(from);
    if (found == m_entries.end())
        return;
    Entry entry = std::move(found->second);
    m_entries.erase(found);
    FileState expected = entry.state;
    expected.changedNs = after.changedNs;
    if (expected == after)
        m_entries.insert_or_assign(to, Entry{after, std::move(entry.title)});
}

void TitleCache::keepOnly(const std::vector<std::string> &names)
{
    if (m_entries.empty())
        return;
    const std::unordered_set<std::string_view> keep(names.begin(), names.end());
    std::erase_if(m_entries, [&](const auto &entry) { return !keep.contains(entry.first); });
}

} // namespace kelvaro::engine
