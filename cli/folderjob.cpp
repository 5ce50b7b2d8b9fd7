// SPDX-License-Identifier: MIT
#include "cli/folderjob.h"

#include "cli/cli.h"
#include "cli/folderfilesystem.h"
#include "cli/folderplan.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "engine/journalstore.h"
#include "engine/preview.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace kelvaro::cli {

namespace {

// The question was asked once for the whole run, before any pass; the counts go into the result.
class ConfirmedDialogs final : public engine::Dialogs
{
public:
    bool confirm(const std::string &, const std::string &) override { return true; }
    void inform(const std::string &, const std::string &) override {}
};

} // namespace

bool FolderResult::undoTrouble() const
{
    if (undoPlan && undoPlan->state != engine::UndoPlan::State::Ready &&
        undoPlan->state != engine::UndoPlan::State::Nothing)
        return true;
    return undone && !std::all_of(undone->rows.begin(), undone->rows.end(), [](const engine::UndoRow &row) {
               return row.status == engine::UndoStatus::Restored || row.status == engine::UndoStatus::AlreadyBack;
           });
}

bool FolderResult::notAllRenamed() const
{
    if (!pass)
        return false;
    // A journal that could not be written stopped the pass before the files it did not take.
    return pass->journalError != 0 ||
           !std::all_of(pass->rows.begin(), pass->rows.end(),
                        [](const engine::RowOutcome &row) { return engine::isSettled(row.status); });
}

FolderJob::FolderJob(const Options &options, const Environment &env, Progress &progress)
    : m_options(options), m_env(env), m_progress(progress)
{
}

FolderResult FolderJob::run(const Folder &folder, Stage stage, std::unique_ptr<engine::Session> session) const
{
    FolderResult result;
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
    // A title is worth keeping only for the closing table of a pass, which only JSON shows; the pass after
    // the question goes by the states its preview kept.
    session->passMayFollow = stage != Stage::Preview;
    session->rememberTitles = session->passMayFollow && m_options.json;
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
    if (stage == Stage::Rename) {
        ConfirmedDialogs dialogs;
        engine::JournalStore journal = journalStore();
        result.pass = engine::renamePass(*result.session, fs, dialogs,
                                         {m_options.jobs, &journal, m_env.stop, getpid(), m_options.json});
    } else if (stage != Stage::ListForQuestion) {
        engine::preview(*result.session, fs, m_options.jobs);
        result.previewed = true;
    }
}

engine::JournalStore FolderJob::journalStore() const
{
    return engine::JournalStore(m_env.journalRoot.empty() ? engine::JournalStore::defaultRoot() : m_env.journalRoot);
}

FolderResult FolderJob::undo(const Folder &folder, Stage stage, std::unique_ptr<engine::UndoPlan> plan) const
{
    FolderResult result;
    const std::unique_ptr<engine::FileSystem> fs = folderFileSystem(m_env, folder.path, folder.route, nullptr);
    const engine::SysResult<engine::Folder> opened = fs->openFolder(folder.path);
    const engine::SysResult<engine::FileState> identity = opened ? fs->folderState(*opened) : opened.status();
    result.listing = engine::ScanResult{};
    if (!identity) {
        result.listing = engine::ScanResult{engine::ScanStatus::FolderUnreadable, identity.error()};
        m_progress.folderDone();
        return result;
    }
    engine::JournalStore store = journalStore();
    if (!plan) {
        // Said once, with the stage that looks at the folder first.
        result.subfoldersIncomplete = folder.subfoldersIncomplete;
        plan = std::make_unique<engine::UndoPlan>(engine::planUndo(store, *fs, *opened, *identity));
    }
    if (stage == Stage::Undo && plan->state == engine::UndoPlan::State::Ready) {
        result.undone = engine::undoPass(*plan, store, *fs, *opened, m_env.stop);
    }
    result.undoPlan = std::move(plan);
    m_progress.folderDone();
    return result;
}

} // namespace kelvaro::cli
