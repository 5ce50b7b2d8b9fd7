// SPDX-License-Identifier: MIT
#include "engine/renamepass.h"

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/journalstore.h"
#include "engine/newname.h"
#include "engine/paths.h"
#include "engine/preview.h"
#include "engine/privatename.h"
#include "engine/racytime.h"
#include "engine/rowstatus.h"
#include "engine/session.h"
#include "engine/takenname.h"
#include "engine/titlecache.h"
#include "engine/titlelookup.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

namespace kelvaro::engine {

namespace {

MoveMark markOf(const RowOutcome &row)
{
    if (row.status == RowStatus::Renamed)
        return MoveMark::Moved;
    return row.status == RowStatus::LeftUnderTwoNames ? MoveMark::TwoNames : MoveMark::Kept;
}

// One row the pass takes: what it will do with it.
struct Planned
{
    RowOutcome outcome; // its status stands unless `move` is set
    bool move = false;
    FileState state;         // who the file is
    std::uint64_t index = 0; // its place among the pass's moves
};

class Pass
{
public:
    Pass(Session &session, FileSystem &fs, const RenamePlan &plan, const PassOptions &options, RenameOutcome &outcome)
        : m_session(session), m_fs(fs), m_plan(plan), m_options(options), m_outcome(outcome)
    {
    }

    // Takes the rows, then puts the journal and the folder on disk.
    void run();

private:
    bool begin();
    Planned plan(const Folder &folder, std::size_t row);
    Planned planFromPreview(const Folder &folder, std::size_t row, std::string oldName);
    Planned planNow(const Folder &folder, std::string oldName);
    bool writeMoves(std::vector<Planned> &batch);
    void move(const Folder &folder, Planned &planned);
    bool stopRequested() const { return m_options.stop && m_options.stop->load(); }
    void take(RowOutcome row);
    void end();

    Session &m_session;
    FileSystem &m_fs;
    const RenamePlan &m_plan;
    const PassOptions &m_options;
    RenameOutcome &m_outcome;
    FileState m_identity;
    std::unique_ptr<JournalFile> m_journal;
    std::string m_passId;
    std::uint64_t m_moves = 0;
    std::optional<Folder> m_folder;
};

void Pass::run()
{
    SysResult<Folder> folder = m_fs.openFolder(m_session.workPath);
    SysResult<FileState> identity = folder ? m_fs.folderIdentity(*folder) : folder.status();
    // A folder swapped for another since the question is not the folder the user said yes to.
    if (identity && m_plan.state == RenamePlan::State::Ready && m_plan.journals &&
        (!identity->sameFile(m_plan.identity) || identity->bornNs != m_plan.identity.bornNs))
        identity = SysStatus::failure(ESTALE);
    if (!identity) {
        for (std::size_t i = 0; i < m_session.table.rowCount(); ++i)
            if (m_session.inScope(i))
                take({m_session.table.List1[i], {}, statusOfLookup(identity.error()), identity.error(), {}});
        return;
    }
    m_identity = *identity;
    m_folder = std::move(*folder);
    m_passId = std::to_string(m_fs.nowNs()) + "-" + std::to_string(m_options.pid);
    if (m_plan.journals)
        m_outcome.recovered = recoverCutMoves(*m_plan.journals, m_fs, *m_folder, m_identity);
    m_outcome.rows.reserve(m_plan.files);
    std::vector<Planned> batch;
    std::size_t batchSize = kFirstBatch;
    for (std::size_t i = 0; i < m_session.table.rowCount() && !m_outcome.stopped;) {
        batch.clear();
        for (; i < m_session.table.rowCount() && batch.size() < batchSize; ++i)
            if (m_session.inScope(i))
                batch.push_back(plan(*m_folder, i));
        batchSize = nextBatch(batchSize);
        if (!writeMoves(batch))
            break;
        for (Planned &planned : batch) {
            m_outcome.stopped = m_outcome.stopped || stopRequested();
            if (m_outcome.stopped) {
                if (planned.move && m_journal)
                    m_journal->add(markLine(planned.index, MoveMark::Kept, {}));
                continue;
            }
            if (planned.move)
                move(*m_folder, planned);
            take(std::move(planned.outcome));
        }
    }
    end();
}

// Opens this pass's journal, at its first move: a pass that moves nothing leaves none.
bool Pass::begin()
{
    SysResult<std::unique_ptr<JournalFile>> journal =
        m_plan.journals->begin(m_session.workPath, m_identity, m_fs.nowNs(), m_options.pid);
    if (!journal) {
        m_outcome.journalError = journal.error();
        return false;
    }
    m_journal = std::move(*journal);
    m_passId = m_journal->entry().passId;
    return true;
}

Planned Pass::plan(const Folder &folder, std::size_t row)
{
    const FileTable &table = m_session.table;
    const bool previewed = table.facts.size() == table.rowCount() && table.List2.size() == table.rowCount();
    // The row's names go to its outcome: the closing scan makes a new table anyway.
    std::string name = std::move(m_session.table.List1[row]);
    Planned planned = previewed ? planFromPreview(folder, row, std::move(name)) : planNow(folder, std::move(name));
    if (planned.move)
        planned.index = m_moves++;
    ++m_session.serials;
    return planned;
}

// The name the preview showed, given only while the file still stands as the preview found it.
Planned Pass::planFromPreview(const Folder &folder, std::size_t row, std::string oldName)
{
    const FileTable &table = m_session.table;
    const RowFact &fact = table.facts[row];
    Planned planned;
    RowOutcome &outcome = planned.outcome;
    outcome.oldName = std::move(oldName);
    if (table.List2[row] == kPreviewFailed) {
        if (fact.status == RowStatus::LeavesFolder) // the name, for the report
            outcome.newName = planNow(folder, outcome.oldName).outcome.newName;
        outcome.status = fact.status;
        outcome.error = fact.error;
        return planned;
    }
    outcome.newName = std::move(m_session.table.List2[row]);
    outcome.status = RowStatus::Changed;
    if (outcome.newName == outcome.oldName) {
        outcome.status = RowStatus::AlreadyNamed;
        return planned;
    }
    const SysResult<FileState> now = m_fs.fileState(folder, outcome.oldName);
    if (!now) {
        outcome.status = statusOfLookup(now.error());
        outcome.error = now.error();
        return planned;
    }
    if (!fact.stateKnown || table.states.size() != table.rowCount() || !(*now == table.states[row]))
        return planned;
    // Times too close to the preview's read prove nothing: such a file is read again, and must give the
    // same name.
    if (isRacy(*now, table.previewedAt)) {
        const Planned again = planNow(folder, outcome.oldName);
        if (!again.move || again.outcome.newName != outcome.newName || !again.state.sameFile(*now))
            return planned;
    }
    planned.state = *now;
    planned.move = true;
    return planned;
}

// The name worked out now, from the file as it stands.
Planned Pass::planNow(const Folder &folder, std::string oldName)
{
    Planned planned;
    RowOutcome &outcome = planned.outcome;
    outcome.oldName = std::move(oldName);
    FileTitle read;
    const SysStatus found = lookUpTitle(m_session, m_fs, folder, outcome.oldName,
                                        checkTitle(m_session, m_fs, folder, outcome.oldName), read, planned.state);
    const SongTitle &title = read.readAs(m_session.table.reading.readAs);
    if (!found) {
        outcome.status = statusOfLookup(found.error());
        outcome.error = found.error();
        return planned;
    }
    const NewName made = makeNewName(m_session.numbering, m_session.serials, title.text, m_session.workPath,
                                     outcome.oldName, outcome.newName);
    outcome.status = statusOfNewName(made, title);
    if (made != NewName::Made) {
        if (made == NewName::None)
            outcome.newName.clear();
        return planned;
    }
    if (outcome.newName == outcome.oldName) {
        outcome.status = RowStatus::AlreadyNamed;
        return planned;
    }
    planned.move = true;
    return planned;
}

// Puts the batch's moves on disk before any of them is made. A journal that cannot be written ends the
// pass: no file is moved without its move in the journal.
bool Pass::writeMoves(std::vector<Planned> &batch)
{
    if (!m_plan.journals)
        return true;
    const bool moves = std::any_of(batch.begin(), batch.end(), [](const Planned &planned) { return planned.move; });
    if (!moves && !(m_journal && m_journal->hasPending()))
        return true;
    if (!m_journal && !begin())
        return false;
    for (const Planned &planned : batch)
        if (planned.move)
            m_journal->add(moveLine(planned.index, RenamedFile::of(planned.state), planned.outcome.oldName,
                                    planned.outcome.newName));
    if (const SysStatus written = m_journal->sync(); !written) {
        m_outcome.journalError = written.error();
        return false;
    }
    return true;
}

void Pass::move(const Folder &folder, Planned &planned)
{
    RowOutcome &row = planned.outcome;
    // The move refuses a taken name itself, so no separate existence test is needed.
    const MoveResult moved =
        m_fs.move(folder, row.oldName, row.newName, privateName(m_passId, planned.index, PrivateUse::Move));
    row.status = statusOfMove(moved);
    row.error = moved.error;
    row.leftOver = moved.leftOver;
    if (m_journal)
        m_journal->add(markLine(planned.index, markOf(row), row.leftOver));
    if (row.status == RowStatus::Renamed) {
        if (const SysResult<FileState> after = m_fs.fileState(folder, row.newName))
            m_session.titles.moved(row.oldName, row.newName, *after);
    }
}

void Pass::take(RowOutcome row)
{
    if (row.status == RowStatus::Renamed)
        ++m_outcome.renamed;
    ++m_outcome.processed;
    m_outcome.rows.push_back(std::move(row));
}

// Closes the journal and makes the renames durable. A file left under two names keeps the journal open: the
// next run finishes its move.
void Pass::end()
{
    if (m_journal) {
        m_journal->add(endLine(m_moves));
        const bool twoNames = std::any_of(m_outcome.rows.begin(), m_outcome.rows.end(), [](const RowOutcome &row) {
            return row.status == RowStatus::LeftUnderTwoNames;
        });
        const SysStatus closed =
            m_plan.journals->rename(*m_journal, twoNames ? JournalState::Open : JournalState::Closed);
        m_journal.reset();
        // Closing can fail after every move is on record: the renames stand, and the next pass closes it.
        if (!closed && m_outcome.journalError == 0)
            m_outcome.journalCloseError = closed.error();
        if (const SysStatus pruned = m_plan.journals->prune(); !pruned && m_outcome.journalCloseError == 0)
            m_outcome.journalCloseError = pruned.error();
    }
    (void)m_fs.syncFolder(*m_folder); // best effort: the journal can finish a rename a crash lost
}

} // namespace

RenamePlan planRename(const Session &session, FileSystem &fs, JournalStore *store)
{
    RenamePlan plan;
    for (std::size_t i = 0; i < session.table.rowCount(); ++i)
        plan.files += session.inScope(i) ? 1 : 0;
    const SysResult<Folder> folder = fs.openFolder(session.workPath);
    const SysResult<FileState> identity = folder ? fs.folderIdentity(*folder) : folder.status();
    if (!identity) {
        plan.state = RenamePlan::State::FolderUnreadable;
        plan.error = identity.error();
        return plan;
    }
    plan.identity = *identity;
    if (store) {
        plan.journals = store->open(*identity, "rename", plan.store);
        if (!plan.journals)
            plan.state =
                plan.store.kind == StoreProblem::Kind::Busy ? RenamePlan::State::Busy : RenamePlan::State::StoreRefused;
    }
    return plan;
}

RenameOutcome runRename(Session &session, FileSystem &fs, RenamePlan &plan, const PassOptions &options)
{
    RenameOutcome outcome;
    if (plan.state == RenamePlan::State::Busy || plan.state == RenamePlan::State::StoreRefused)
        return outcome; // nothing may move without its journal
    // Under "auto" a folder's code page is known only once all its tags are read: the names then come from a preview.
    const FileTable &table = session.table;
    if (session.encoding == TagEncoding::Auto && table.facts.size() != table.rowCount()) {
        const bool mayFollow = std::exchange(session.passMayFollow, true);
        preview(session, fs, 1);
        session.passMayFollow = mayFollow;
    }
    session.serials = 0;
    session.titles.useFolder(add_full_path(session.workPath), titleRules(session));
    Pass(session, fs, plan, options, outcome).run();
    return outcome;
}

} // namespace kelvaro::engine
