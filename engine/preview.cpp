// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/filesystem.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "engine/titlelookup.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvaro::engine {

namespace {

// Below this many files a preview checks them on its own thread: starting threads costs more.
constexpr std::size_t kParallelChecks = 2048;

// Checks the rows in scope whose titles are kept, several files at a time. Only fileState runs on the
// other threads; everything else stays on the caller's.
std::vector<TitleCheck> checkRows(const Session &session, FileSystem &fs, const Folder &folder, unsigned threads)
{
    const FileTable &table = session.table;
    if (session.titles.size() == 0)
        return {}; // nothing kept: every row is read
    std::vector<TitleCheck> checks(table.rowCount());
    std::vector<std::size_t> pending;
    for (std::size_t row = 0; row < checks.size(); ++row) {
        if (session.inScope(row) && session.titles.has(table.List1[row]))
            pending.push_back(row);
    }
    const auto work = [&](std::size_t from, std::size_t step) {
        for (std::size_t i = from; i < pending.size(); i += step) {
            if (const SysResult<FileState> state = fs.fileState(folder, table.List1[pending[i]]))
                checks[pending[i]].state = *state;
        }
    };
    const std::size_t helpers = pending.size() < kParallelChecks ? 0 : std::max(threads, 1u) - 1;
    std::vector<std::thread> running;
    for (std::size_t t = 1; t <= helpers; ++t)
        running.emplace_back(work, t, helpers + 1);
    work(0, helpers + 1);
    for (std::thread &thread : running)
        thread.join();
    return checks;
}

// A set of names, each known by a number that `nameOf` turns into the name, kept in one array of 32-bit
// slots: a million names take a few megabytes, where a node a name would take tens.
template <typename NameOf> class NameSet
{
public:
    NameSet(std::size_t count, NameOf nameOf) : m_slots(std::bit_ceil(count * 2 + 16), kEmpty), m_nameOf(nameOf) {}

    bool contains(std::string_view name) const { return m_slots[find(name)] < kErased; }
    void insert(std::uint32_t number)
    {
        std::size_t slot = find(m_nameOf(number));
        if (m_slots[slot] >= kErased)
            m_slots[slot] = number;
    }
    void erase(std::string_view name)
    {
        if (const std::size_t slot = find(name); m_slots[slot] < kErased)
            m_slots[slot] = kErased;
    }

private:
    static constexpr std::uint32_t kErased = 0xFFFFFFFE;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    // The slot that holds `name`, else the first free one on its way (an erased one if it met one).
    std::size_t find(std::string_view name) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t freeSlot = m_slots.size();
        for (std::size_t slot = std::hash<std::string_view>()(name) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t number = m_slots[slot];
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

// Predicts what the pass will find when it moves the rows in List1 order: a name another file has, or one
// an earlier row takes first, and a file that has its name already.
void markTakenNames(FileTable &table)
{
    const std::size_t rows = table.rowCount();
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
            claimed.insert(i);
            present.erase(table.List1[i]);
        }
    }
}

} // namespace

void preview(Session &session, FileSystem &fs, unsigned threads)
{
    FileTable &table = session.table;
    table.List2.clear();
    table.facts.assign(table.rowCount(), RowFact{});
    // How each file stood is kept only for a pass that may follow; a one-shot preview needs none.
    table.states.assign(session.passMayFollow ? table.rowCount() : 0, FileState{});
    table.previewedAt = fs.nowNs();
    session.serials = 0;
    const std::size_t rows = table.rowCount();
    table.List2.reserve(rows);
    session.titles.useFolder(add_full_path(session.workPath), session.preferId3v2);
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const std::vector<TitleCheck> checks =
        folder ? checkRows(session, fs, *folder, threads) : std::vector<TitleCheck>();
    if (session.rememberTitles)
        session.titles.reserve(rows);
    SongTitle title;
    std::string name;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!session.inScope(i)) {
            table.List2.emplace_back(kPreviewOutOfScope);
            continue;
        }
        RowFact &fact = table.facts[i];
        fact.inScope = true;
        FileState state;
        const TitleCheck check = checks.empty() ? TitleCheck{} : checks[i];
        const SysStatus found =
            folder ? lookUpTitle(session, fs, *folder, table.List1[i], check, title, state) : folder.status();
        fact.stateKnown = bool(found);
        if (!table.states.empty())
            table.states[i] = state;
        NewName made = NewName::None;
        if (!found) {
            fact.status = statusOfLookup(found.error());
            fact.error = found.error();
        } else {
            made = makeNewName(session.numbering, session.serials, title.text, session.workPath, table.List1[i], name);
            fact.status = statusOfNewName(made, title);
        }
        // A name the rename pass would refuse is no name: the preview shows what the pass will do.
        table.List2.emplace_back(made == NewName::Made ? std::string_view(name) : kPreviewFailed);
        ++session.serials;
    }
    markTakenNames(table);
}

} // namespace kelvaro::engine
