// SPDX-License-Identifier: MIT
#include "engine/titlecache.h"

#include "engine/racytime.h"

#include <unordered_set>

namespace kelvaro::engine {

void TitleCache::useFolder(const std::string &folder, const TitleRules &rules)
{
    // The same folder under the same rules keeps every entry; any change clears them all, with the
    // sample count.
    if (folder == m_folder && rules == m_rules)
        return;
    m_folder = folder;
    m_rules = rules;
    m_entries.clear();
    m_samples = 0;
}

bool TitleCache::holds(const std::string &name, const FileState &current) const
{
    const auto found = m_entries.find(name);
    // A kept title counts only while the whole state matches; any difference is a miss.
    return found != m_entries.end() && found->second.state == current;
}

bool TitleCache::find(const std::string &name, const FileState &current, FileTitle &title) const
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end() || !(found->second.state == current))
        return false;
    const Entry &entry = found->second;
    // Fields are set one by one into the storage `title` already has, so a caller reusing one
    // FileTitle keeps its allocations.
    title.title.text.assign(entry.title.text);
    title.title.kind = entry.title.kind;
    title.clues.doubleByte = entry.doubleByte;
    title.clues.notGbk = entry.notGbk;
    title.clues.notBig5 = entry.notBig5;
    title.clues.sampleDropped = entry.sampleDropped;
    // Cleared first, so a FileTitle reused from another file keeps no Big5 reading or sample of
    // that file.
    title.big5.reset();
    title.clues.sample.clear();
    if (entry.rest) {
        title.big5 = entry.rest->big5;
        title.clues.sample = entry.rest->sample;
    }
    return true;
}

void TitleCache::remember(const std::string &name, const FileState &state, FileTitle title, std::int64_t readStartNs)
{
    // A racy state also drops any older entry under this name, so nothing kept for it can be
    // handed out.
    if (isRacy(state, readStartNs)) {
        m_entries.erase(name);
        return;
    }
    Entry entry{.state = state,
                .title = std::move(title.title),
                .doubleByte = title.clues.doubleByte,
                .notGbk = title.clues.notGbk,
                .notBig5 = title.clues.notBig5,
                .sampleDropped = title.clues.sampleDropped};
    m_samples += title.clues.sample.empty() ? 0 : 1;
    // Rest is allocated only for the few titles with a Big5 reading or a sample.
    if (title.big5 || !title.clues.sample.empty())
        entry.rest =
            std::make_shared<const Entry::Rest>(Entry::Rest{std::move(title.big5), std::move(title.clues.sample)});
    m_entries.insert_or_assign(name, std::move(entry));
}

// The move changes only the change time; the contents were trusted before it, so they still are. Any
// other difference means another program got in between, and the title is read again next time.
void TitleCache::moved(const std::string &from, const std::string &to, const FileState &after)
{
    const auto found = m_entries.find(from);
    if (found == m_entries.end())
        return;
    // The entry leaves its old name whether or not it moves on.
    Entry entry = std::move(found->second);
    m_entries.erase(found);
    FileState expected = entry.state;
    // Only the change time may differ: if any other field changed, the title is forgotten.
    expected.changedNs = after.changedNs;
    if (expected == after) {
        entry.state = after;
        m_entries.insert_or_assign(to, std::move(entry));
    }
}

void TitleCache::dropSamples()
{
    if (m_samples == 0)
        return;
    for (auto &[name, entry] : m_entries) {
        if (!entry.rest || entry.rest->sample.empty())
            continue;
        entry.sampleDropped = true;
        // Rest is const and may be shared, so a copy without the sample replaces it instead of an
        // edit.
        if (entry.rest->big5)
            entry.rest = std::make_shared<const Entry::Rest>(Entry::Rest{entry.rest->big5, std::string()});
        else
            entry.rest.reset();
    }
    m_samples = 0;
}

void TitleCache::keepOnly(const std::vector<std::string> &names)
{
    if (m_entries.empty())
        return;
    // Views into `names`, which outlives their use within this call.
    const std::unordered_set<std::string_view> keep(names.begin(), names.end());
    std::erase_if(m_entries, [&](const auto &entry) { return !keep.contains(entry.first); });
}

} // namespace kelvaro::engine
