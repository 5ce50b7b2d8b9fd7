// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_RUNNER_H
#define KELVARO_CLI_RUNNER_H

#include "cli/folderjob.h"
#include "cli/folderplan.h"
#include "cli/progress.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kelvaro::cli {

struct Environment;
struct Options;
class Report;

// Takes the folders of the run through its stages, writes what each gives in folder order, and works out
// the exit status.
class Runner
{
public:
    Runner(const Options &options, Environment &env, const Report &report, std::vector<Folder> folders);
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    // Returns the exit status.
    int run();

private:
    struct Done;

    bool confirmThenRename();
    bool confirmThenUndo();
    bool stopRequested() const;
    void runStage(Stage stage);
    std::vector<std::size_t> foldersFor(Stage stage) const;
    Done work(std::size_t index, Stage stage);
    bool emit(Done &done);
    void count(const Folder &folder, const FolderResult &result);
    bool write(const Done &done);
    int exitStatus(bool declined);

    const Options &m_options;
    Environment &m_env;
    const Report &m_report;
    std::vector<Folder> m_folders;
    Progress m_progress;
    FolderJob m_job;
    std::vector<std::unique_ptr<engine::Session>> m_sessions;       // from the question to the pass
    std::vector<std::unique_ptr<engine::RenamePlan>> m_renamePlans; // with them: each holds its folder's lock
    std::vector<std::unique_ptr<engine::UndoPlan>> m_plans;         // from the question to the undo
    bool m_anyGivenRead = false;
    bool m_anyToRename = false; // some folder's pass may go ahead once the user says yes
    bool m_trouble = false;
    bool m_selectionMissing = false;
    bool m_outputFailed = false;
    bool m_printedBlock = false;
};

} // namespace kelvaro::cli

#endif
