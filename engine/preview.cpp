// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/filesystem.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "engine/songtitle.h"
#include "engine/takenname.h"
#include "engine/titlelookup.h"

#include <algorithm>
#include <cstdint>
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
            if (made == NewName::Made && rightSpaceEnd(title.text) == 0)
                fact.numberAlone = statusOf(title);
        }
        // A name the rename pass would refuse is no name: the preview shows what the pass will do.
        table.List2.emplace_back(made == NewName::Made ? std::string_view(name) : kPreviewFailed);
        ++session.serials;
    }
    markTakenNames(table);
}

} // namespace kelvaro::engine
