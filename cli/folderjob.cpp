// SPDX-License-Identifier: MIT
#include "cli/folderjob.h"

#include "cli/cli.h"
#include "cli/folderfilesystem.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "engine/journalstore.h"
#include "engine/preview.h"
#include "engine/scan.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace kelvaro::cli {

bool FolderResult::undoTrouble() const
{
    if (undoPlan &&
        ((undoPlan->state != engine::UndoPlan::State::Ready && undoPlan->state != engine::UndoPlan::State::Nothing) ||
         undoPlan->cutShort || undoPlan->recovered.journalError != 0))
        return true;
    return undone && !engine::everyFileBack(*undone);
}

bool FolderResult::renameRefused() const
{
    return renamePlan && (renamePlan->state == engine::RenamePlan::State::Busy ||
                          renamePlan->state == engine::RenamePlan::State::StoreRefused);
}

bool FolderResult::notAllRenamed() const
{
    if (!pass)
        return false;
    // A journal that could not be written stopped the pass before the files it did not take.
    return pass->journalError != 0 || pass->journalCloseError != 0 || pass->recovered.journalError != 0 ||
           !std::all_of(pass->rows.begin(), pass->rows.end(),
                        [](const engine::RowOutcome &row) { return engine::isSettled(row.status); });
}

FolderJob::FolderJob(const Options &options, const Environment &env, Progress &progress, bool closingTable)
    : m_options(options), m_env(env), m_progress(progress), m_closingTable(closingTable)
{
}

FolderResult FolderJob::run(const Folder &folder, Stage stage, std::unique_ptr<engine::Session> session,
                            std::unique_ptr<engine::RenamePlan> plan) const
{
    FolderResult result;
    result.renamePlan = std::move(plan);
    const std::unique_ptr<engine::FileSystem> fs =
        folderFileSystem(m_env, folder.path, folder.route, &m_progress.filesRead);
    result.session = session ? std::move(session) : list(folder, stage, *fs, result);
    if (result.session)
        finish(stage, *fs, result);
    m_progress.folderDone();
    return result;
}

// Returns the folder's session, or none when the folder goes no further.
std::unique_ptr<engine::Session> FolderJob::list(const Folder &folder, Stage stage, engine::FileSystem &fs,
                                                 FolderResult &result) const
{
    auto session = std::make_unique<engine::Session>();
    session->workPath = folder.path;
    session->numbering = m_options.numbering;
    session->scope = m_options.select ? engine::Scope::Selected : engine::Scope::All;
    session->preferId3v2 = m_options.id3v2;
    session->encoding = m_options.encoding;
    // A title is worth keeping only for a closing table that shows new names; the pass after the question
    // goes by the states its preview kept.
    session->passMayFollow = stage != Stage::Preview;
    session->rememberTitles = session->passMayFollow && m_closingTable;
    result.listing = engine::listFiles(*session, fs);
    if (result.listing->status == engine::ScanStatus::FolderUnreadable)
        return nullptr;
    result.subfoldersIncomplete = folder.subfoldersIncomplete;
    result.unmatchedName = select(session->table);
    if (result.unmatchedName)
        return nullptr;
    result.listedEmpty = session->table.rowCount() == 0;
    return session;
}

// Selects the rows that --select names; returns the first name that no row has.
std::optional<std::string> FolderJob::select(engine::FileTable &table) const
{
    if (!m_options.select)
        return std::nullopt;
    // A script may name every file of a large folder.
    std::unordered_map<std::string_view, std::size_t> rowOf;
    for (std::size_t row = 0; row < table.List1.size(); ++row)
        rowOf.emplace(table.List1[row], row);
    for (const std::string &name : m_options.selected) {
        const auto found = rowOf.find(name);
        if (found == rowOf.end())
            return name;
        table.selected[found->second] = 1;
    }
    return std::nullopt;
}

void FolderJob::finish(Stage stage, engine::FileSystem &fs, FolderResult &result) const
{
    // A pass takes the folder's lock before the question, so that what the question shows is what is done; a
    // folder with nothing to rename holds none while the question waits.
    if (stage == Stage::Rename || (waitsForAnswer(stage) && result.session->table.rowCount() > 0))
        planRename(fs, result);
    if (result.renameRefused())
        return;
    if (stage == Stage::Rename) {
        rename(fs, result);
    } else if (stage != Stage::ListForQuestion) {
        engine::preview(*result.session, fs, m_reads, processors());
        result.kind = FolderResult::Kind::Preview;
    }
}

void FolderJob::planRename(engine::FileSystem &fs, FolderResult &result) const
{
    if (result.renamePlan)
        return;
    engine::JournalStore store = journalStore();
    result.renamePlan = std::make_unique<engine::RenamePlan>(engine::planRename(*result.session, fs, &store));
}

// The question was asked once for the whole run, before any pass.
void FolderJob::rename(engine::FileSystem &fs, FolderResult &result) const
{
    engine::Session &session = *result.session;
    result.pass = engine::runRename(session, fs, *result.renamePlan, {.stop = m_env.stop, .pid = getpid()});
    result.renamePlan.reset(); // the folder's lock goes with it
    result.kind = FolderResult::Kind::Pass;
    // The table as the pass left it: names that a move cut short left behind are found in it too.
    if (m_closingTable)
        engine::scan(session, fs, m_reads, processors());
    else
        engine::listFiles(session, fs);
}

// A large folder's titles are made on more than one thread only where there are processors for them: -j counts
// folders, most of which wait on their device.
unsigned FolderJob::processors() const
{
    return std::max(std::min(m_options.jobs, m_env.processors), 1u);
}

engine::JournalStore FolderJob::journalStore() const
{
    return engine::JournalStore(m_env.journalRoot.empty() ? engine::JournalStore::defaultRoot() : m_env.journalRoot);
}

FolderResult FolderJob::undo(const Folder &folder, Stage stage, std::unique_ptr<engine::UndoPlan> plan) const
{
    FolderResult result;
    result.kind = FolderResult::Kind::UndoPlan;
    const std::unique_ptr<engine::FileSystem> fs = folderFileSystem(m_env, folder.path, folder.route, nullptr);
    engine::Session session;
    session.workPath = folder.path;
    engine::JournalStore store = journalStore();
    if (!plan) {
        // Said once, with the stage that looks at the folder first.
        result.subfoldersIncomplete = folder.subfoldersIncomplete;
        plan = std::make_unique<engine::UndoPlan>(engine::planUndo(session, *fs, store));
    }
    result.listing = engine::ScanResult{};
    if (plan->state == engine::UndoPlan::State::FolderUnreadable) {
        result.listing = engine::ScanResult{engine::ScanStatus::FolderUnreadable, plan->error};
    } else if (stage == Stage::Undo && plan->state == engine::UndoPlan::State::Ready) {
        result.undone = engine::runUndo(session, *fs, *plan, {.stop = m_env.stop});
        result.kind = FolderResult::Kind::Undo;
        if (result.undone->folderError != 0)
            result.listing = engine::ScanResult{engine::ScanStatus::FolderUnreadable, result.undone->folderError};
    }
    result.undoPlan = std::move(plan);
    m_progress.folderDone();
    return result;
}

} // namespace kelvaro::cli
