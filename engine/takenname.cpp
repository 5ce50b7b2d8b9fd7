// SPDX-License-Identifier: MIT
#include "engine/takenname.h"

#include "engine/session.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvaro::engine {

namespace {

// A set of names, each known by a number that `nameOf` turns into the name, kept in one array of 32-bit
// slots: a million names take a few megabytes, where a node a name would take tens.
template <typename NameOf> class NameSet
{
public:
    // The slot count is a power of two at least twice the names plus 16, so the table stays under
    // half full and find always reaches an empty slot: 1000 names take 2048 slots.
    NameSet(std::size_t count, NameOf nameOf) : m_slots(std::bit_ceil(count * 2 + 16), kEmpty), m_nameOf(nameOf) {}

    bool contains(std::string_view name) const { return m_slots[find(name)] < kErased; }
    void insert(std::uint32_t number)
    {
        std::size_t slot = find(m_nameOf(number));
        // A name already present keeps its first number; an erased or empty slot takes the new
        // one.
        if (m_slots[slot] >= kErased)
            m_slots[slot] = number;
    }
    void erase(std::string_view name)
    {
        if (const std::size_t slot = find(name); m_slots[slot] < kErased)
            m_slots[slot] = kErased;
    }

private:
    // The two highest numbers mark slots, so every number kept must be below kErased.
    static constexpr std::uint32_t kErased = 0xFFFFFFFE;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    // The slot that holds `name`, else the first free one on its way (an erased one if it met one).
    std::size_t find(std::string_view name) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t freeSlot = m_slots.size();
        for (std::size_t slot = std::hash<std::string_view>()(name) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t number = m_slots[slot];
            // An empty slot ends the probe: the name is absent, and an insert goes into the
            // earliest erased slot met, if any.
            if (number == kEmpty)
                return freeSlot < m_slots.size() ? freeSlot : slot;
            if (number == kErased)
                freeSlot = std::min(freeSlot, slot);
            else if (m_nameOf(number) == name)
                return slot;
        }
    }

    std::vector<std::uint32_t> m_slots;
    NameOf m_nameOf;
};

} // namespace

bool canTakeANewName(std::string_view entry)
{
    return entry.ends_with(".mp3");
}

bool isNameTaken(int error)
{
    return error == EEXIST;
}

void markTakenNames(FileTable &table)
{
    const std::size_t rows = table.rowCount();
    // Numbers below rows stand for List1 rows, the rest for otherNames after them.
    const auto presentName = [&table, rows](std::uint32_t n) -> std::string_view {
        return n < rows ? table.List1[n] : table.otherNames[n - rows];
    };
    NameSet present(rows + table.otherNames.size(), presentName);
    for (std::uint32_t n = 0; n < rows + table.otherNames.size(); ++n)
        present.insert(n);
    NameSet claimed(rows, [&table](std::uint32_t n) -> std::string_view { return table.List2[n]; });
    for (std::uint32_t i = 0; i < rows; ++i) {
        RowFact &fact = table.facts[i];
        if (!fact.inScope || fact.status != RowStatus::Renamed)
            continue;
        const std::string_view name = table.List2[i];
        if (name == table.List1[i]) {
            fact.status = RowStatus::AlreadyNamed;
        } else if (claimed.contains(name)) {
            fact.status = RowStatus::NameTakenByEarlierRow;
        } else if (present.contains(name)) {
            fact.status = RowStatus::NameTaken;
        } else {
            // The row claims its new name and frees its old one for later rows, as the pass will
            // have moved it by then: if a row moves "b.mp3" to "c.mp3", a later row may take
            // "b.mp3".
            claimed.insert(i);
            present.erase(table.List1[i]);
        }
    }
}

RowStatus statusOfMove(const MoveResult &moved)
{
    switch (moved.status) {
    case MoveStatus::Moved:
        return RowStatus::Renamed;
    case MoveStatus::TargetExists:
        return RowStatus::NameTaken;
    case MoveStatus::Refused:
        // Only ENOENT tells a source that went; any other refusal stays Refused.
        return moved.error == ENOENT ? RowStatus::Gone : RowStatus::Refused;
    case MoveStatus::LeftUnderTwoNames:
        break;
    }
    return RowStatus::LeftUnderTwoNames;
}

} // namespace kelvaro::engine
