// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/filesystem.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/session.h"
#include "engine/titlelookup.h"

#include <algorithm>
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

} // namespace

void preview(Session &session, FileSystem &fs, unsigned threads)
{
    FileTable &table = session.table;
    table.List2.clear();
    session.serials = 0;
    const std::size_t rows = table.rowCount();
    table.List2.reserve(rows);
    std::string source = add_full_path(session.workPath);
    session.titles.useFolder(source);
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const std::vector<TitleCheck> checks =
        folder ? checkRows(session, fs, *folder, threads) : std::vector<TitleCheck>(rows);
    if (session.rememberTitles)
        session.titles.reserve(rows);
    const std::size_t folderLength = source.size();
    std::string title;
    std::string name;
    for (std::size_t i = 0; i < rows; ++i) {
        if (!session.inScope(i)) {
            table.List2.emplace_back(kPreviewOutOfScope);
            continue;
        }
        source.resize(folderLength);
        source += table.List1[i];
        name.clear();
        if (folder && lookUpTitle(session, fs, *folder, table.List1[i], checks[i], title))
            makeNewName(session.numbering, session.serials, title, source, name);
        // A name the rename pass would refuse is no name: the preview shows what the pass will do.
        const bool usable = !name.empty() && staysInFolder(name);
        table.List2.emplace_back(usable ? std::string_view(name) : kPreviewFailed);
        ++session.serials;
    }
}

} // namespace kelvaro::engine
