// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/filesystem.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "engine/titlelookup.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <thread>
#include <unordered_set>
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
    std::vector<TitleCheck> checks(table.rowCount());
    if (session.titles.size() == 0)
        return checks;
    std::vector<std::size_t> pending;
    for (std::size_t row = 0; row < checks.size(); ++row) {
        if (session.inScope(row) && session.titles.has(table.List1[row])) {
            checks[row].kept = true;
            pending.push_back(row);
        }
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

// Predicts what the pass will find when it moves the rows in List1 order: a name another file has, or one
// an earlier row takes first, and a file that has its name already.
void markTakenNames(FileTable &table)
{
    std::unordered_set<std::string_view> present(table.List1.begin(), table.List1.end());
    present.insert(table.otherNames.begin(), table.otherNames.end());
    std::unordered_set<std::string_view> claimed;
    for (std::size_t i = 0; i < table.rowCount(); ++i) {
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
            claimed.insert(name);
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
    table.previewedAt = fs.nowNs();
    session.serials = 0;
    const std::size_t rows = table.rowCount();
    table.List2.reserve(rows);
    session.titles.useFolder(add_full_path(session.workPath), session.preferId3v2);
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const std::vector<TitleCheck> checks =
        folder ? checkRows(session, fs, *folder, threads) : std::vector<TitleCheck>(rows);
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
        const SysStatus found =
            folder ? lookUpTitle(session, fs, *folder, table.List1[i], checks[i], title, fact.state) : folder.status();
        fact.stateKnown = bool(found);
        NewName made = NewName::None;
        if (!found) {
            fact.status = statusOfLookup(found.error());
            fact.error = found.error();
        } else {
            made = makeNewName(session.numbering, session.serials, title.text, session.workPath, table.List1[i], name);
            if (made == NewName::None)
                fact.status = statusOf(title);
            else if (made == NewName::LeavesFolder)
                fact.status = RowStatus::LeavesFolder;
        }
        // A name the rename pass would refuse is no name: the preview shows what the pass will do.
        table.List2.emplace_back(made == NewName::Made ? std::string_view(name) : kPreviewFailed);
        ++session.serials;
    }
    markTakenNames(table);
}

} // namespace kelvaro::engine
