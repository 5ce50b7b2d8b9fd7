// SPDX-License-Identifier: MIT
#include "engine/preview.h"

#include "engine/filesystem.h"
#include "engine/filetitle.h"
#include "engine/folderencoding.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/readpool.h"
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "engine/songtitle.h"
#include "engine/takenname.h"
#include "engine/titlelookup.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvaro::engine {

namespace {

// What reading one row's file gave, handed from the thread that read it to the one that makes the row.
struct RowRead
{
    SysStatus found;
    FileTitle title;
    FileState state;
    std::int64_t readStart = 0;
};

BatchWidth widthFor(FileSystem &fs, unsigned processors)
{
    return {.slots = fs.readSlots(), .processors = std::max(processors, 1u)};
}

// The states of the rows in scope whose kept titles still hold, taken before any row is read: the title cache
// is only read meanwhile, so several threads may look at it. Empty when nothing is kept.
std::vector<TitleCheck> checkRows(const Session &session, FileSystem &fs, const Folder &folder, ReadPool &pool,
                                  unsigned processors)
{
    const FileTable &table = session.table;
    if (session.titles.size() == 0)
        return {}; // nothing kept: every row is read
    std::vector<TitleCheck> checks(table.rowCount());
    ReadBatch batch(pool, checks.size(), widthFor(fs, processors), [&](std::size_t row, unsigned) {
        const std::string &name = table.List1[row];
        if (!session.inScope(row) || !session.titles.has(name))
            return;
        const SysResult<FileState> state = fs.fileState(folder, name);
        if (state && session.titles.holds(name, *state))
            checks[row].state = *state;
    });
    batch.finish();
    return checks;
}

// The title of `row` into `title` and the state of its file into `state`: the title kept while the file stands
// as `kept`, else the one read ahead for the row, which is kept in turn when the session keeps titles.
SysStatus takeRow(Session &session, ReadBatch &reads, std::vector<RowRead> &ahead, const FileState *kept,
                  std::size_t row, FileTitle &title, FileState &state)
{
    const std::string &name = session.table.List1[row];
    if (kept) {
        // Found when checked, and no title of this name changed since: only the files read are kept anew.
        session.titles.find(name, *kept, title);
        state = *kept;
        return {};
    }
    reads.await(row);
    RowRead &read = ahead[row % ahead.size()];
    if (!read.found)
        return read.found;
    title.title.text.swap(read.title.title.text); // the entry's next title replaces what it is left
    title.title.kind = read.title.title.kind;
    title.big5 = std::move(read.title.big5);
    title.clues = std::move(read.title.clues);
    state = read.state;
    if (session.rememberTitles)
        session.titles.remember(name, state, title, read.readStart);
    return {};
}

// A row whose title GBK and Big5 read differently, kept under "auto" until the folder is recognised or not.
struct OtherReading
{
    std::size_t row = 0;
    std::int64_t serial = 0;
    SongTitle gbk;
    SongTitle big5;
};

// Makes the new name of `row`, whose file was found and gave `title`, into List2 and the row's facts; the row's
// number is the session's serials. `name` is room for the name.
void makeRow(Session &session, std::size_t row, const SongTitle &title, std::string &name)
{
    FileTable &table = session.table;
    RowFact &fact = table.facts[row];
    const NewName made =
        makeNewName(session.numbering, session.serials, title.text, session.workPath, table.List1[row], name);
    fact.status = statusOfNewName(made, title);
    fact.numberAlone.reset();
    if (made == NewName::Made && rightSpaceEnd(title.text) == 0)
        fact.numberAlone = statusOf(title);
    // A name the rename pass would refuse is no name: the preview shows what the pass will do.
    const std::string_view shown = made == NewName::Made ? std::string_view(name) : kPreviewFailed;
    if (row < table.List2.size())
        table.List2[row] = shown;
    else
        table.List2.emplace_back(shown);
}

// The rows whose titles the two code pages read differently, made once the folder's code page is known.
void makeOtherRows(Session &session, const std::vector<OtherReading> &others, std::string &name)
{
    const std::int64_t serials = session.serials;
    const bool big5 = session.table.reading.readAs == CodePage::Big5;
    for (const OtherReading &other : others) {
        session.serials = other.serial;
        makeRow(session, other.row, big5 ? other.big5 : other.gbk, name);
    }
    session.serials = serials;
}

FolderReading readingOf(TagEncoding setting, const Big5Recognition &recognition)
{
    FolderReading reading{.setting = setting};
    if (setting == TagEncoding::Big5) {
        reading.readAs = CodePage::Big5;
        return reading;
    }
    reading.looksBig5 = recognition.recognised();
    if (setting == TagEncoding::Auto && reading.looksBig5)
        reading.readAs = CodePage::Big5;
    return reading;
}

} // namespace

void preview(Session &session, FileSystem &fs, unsigned processors)
{
    ReadPool pool;
    preview(session, fs, pool, processors);
}

void preview(Session &session, FileSystem &fs, ReadPool &pool, unsigned processors)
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
    const TitleRules rules = titleRules(session);
    session.titles.useFolder(add_full_path(session.workPath), rules);
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const std::vector<TitleCheck> checks =
        folder ? checkRows(session, fs, *folder, pool, processors) : std::vector<TitleCheck>();
    if (session.rememberTitles)
        session.titles.reserve(rows);
    // The files are read ahead of the row being made, into a ring of the batch's window; the rows are made here,
    // in order, so nothing the reading threads touch changes meanwhile but the ring's entries.
    const BatchWidth width = widthFor(fs, processors);
    std::vector<RowRead> ahead(std::min(width.window, rows));
    const auto kept = [&](std::size_t row) { return !checks.empty() && checks[row].state; };
    ReadBatch reads(pool, folder ? rows : 0, width, [&](std::size_t row, unsigned slot) {
        if (!session.inScope(row) || kept(row))
            return;
        RowRead &read = ahead[row % ahead.size()];
        // Only a title that is kept needs the time its read began: a look at the clock per file costs.
        if (session.rememberTitles)
            read.readStart = fs.nowNs();
        ReadSlot file(fs, slot);
        read.found = readFileTitle(file, *folder, table.List1[row], rules, read.title, read.state);
    });
    FileTitle title;
    std::string name;
    Big5Recognition recognition;
    std::vector<OtherReading> others; // under "auto": rows whose title Big5 reads otherwise
    for (std::size_t i = 0; i < rows; ++i) {
        if (!session.inScope(i)) {
            table.List2.emplace_back(kPreviewOutOfScope);
            continue;
        }
        RowFact &fact = table.facts[i];
        fact.inScope = true;
        FileState state;
        SysStatus found = folder.status();
        if (folder)
            found = takeRow(session, reads, ahead, kept(i) ? &*checks[i].state : nullptr, i, title, state);
        fact.stateKnown = bool(found);
        if (!table.states.empty())
            table.states[i] = state;
        if (!found) {
            fact.status = statusOfLookup(found.error());
            fact.error = found.error();
            table.List2.emplace_back(kPreviewFailed);
        } else {
            recognition.add(title.clues);
            if (title.big5) {
                table.List2.emplace_back(); // made once the folder's code page is known
                others.push_back({i, session.serials, std::move(title.title), std::move(*title.big5)});
                title.big5.reset();
            } else {
                makeRow(session, i, title.title, name);
            }
        }
        ++session.serials;
    }
    table.reading = readingOf(session.encoding, recognition);
    // Kept texts tell nothing of a folder that cannot be Big5, and a folder of a million files keeps much.
    if (!recognition.mayBeBig5())
        session.titles.dropSamples();
    makeOtherRows(session, others, name);
    markTakenNames(table);
}

} // namespace kelvaro::engine
