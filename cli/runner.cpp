// SPDX-License-Identifier: MIT
#include "cli/runner.h"

#include "cli/cli.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/parallel.h"
#include "cli/question.h"
#include "cli/report.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <utility>

namespace kelvaro::cli {

// One folder's result with what it writes, made ready on a worker thread.
struct Runner::Done
{
    std::size_t index = 0;
    FolderResult result; // what it writes is made as it is written
    bool keep = false;   // its session or plan waits for the answer
};

Runner::Runner(const Options &options, Environment &env, const Report &report, std::vector<Folder> folders)
    : m_options(options), m_env(env), m_report(report), m_folders(std::move(folders)),
      m_progress(env.err, env.stderrIsTerminal, env.progressAfter),
      m_job(options, env, m_progress, report.needsClosingTable()), m_sessions(m_folders.size()),
      m_renamePlans(m_folders.size()), m_plans(m_folders.size())
{
}

int Runner::run()
{
    bool declined = false;
    if (m_options.undo && m_options.yes)
        runStage(Stage::Undo);
    else if (m_options.undo)
        declined = !confirmThenUndo();
    else if (!m_options.rename)
        runStage(Stage::Preview);
    else if (m_options.yes)
        runStage(Stage::Rename); // Nobody sees a preview here, so the pass runs on a bare listing.
    else
        declined = !confirmThenRename();
    return exitStatus(declined);
}

// Asking on a terminal: what would happen is shown first, as the window does beside its buttons, unless
// the output is for a program. Returns false when renaming was declined.
bool Runner::confirmThenRename()
{
    runStage(m_report.previewsBeforeQuestion() ? Stage::PreviewForQuestion : Stage::ListForQuestion);
    if (m_outputFailed || m_selectionMissing || !m_anyGivenRead || !m_anyToRename || stopRequested())
        return true;
    if (!askToRename(m_env.in, m_env.err)) {
        m_env.err << message(kNothingRenamed);
        return false;
    }
    runStage(Stage::Rename);
    return true;
}

// The passes to take back are shown first, as the window counts them in its question.
bool Runner::confirmThenUndo()
{
    runStage(Stage::PlanUndo);
    std::int64_t files = 0;
    for (const std::unique_ptr<engine::UndoPlan> &plan : m_plans)
        if (plan && plan->state == engine::UndoPlan::State::Ready)
            files += std::int64_t(plan->moves.size());
    if (m_outputFailed || files == 0 || stopRequested())
        return true;
    if (!askToUndo(m_env.in, m_env.err, files)) {
        m_env.err << message(kNothingUndone);
        return false;
    }
    runStage(Stage::Undo);
    return true;
}

bool Runner::stopRequested() const
{
    return m_env.stop && m_env.stop->load();
}

void Runner::runStage(Stage stage)
{
    const std::vector<std::size_t> indexes = foldersFor(stage);
    m_progress.start(indexes.size());
    runInOrder<Done>(
        indexes.size(), m_options.jobs, [&](std::size_t k) { return work(indexes[k], stage); },
        [&](Done &done) { return emit(done); });
    m_progress.stop();
}

// The pass after the question goes only to the folders that were read for it.
std::vector<std::size_t> Runner::foldersFor(Stage stage) const
{
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < m_folders.size(); ++i) {
        if (stage == Stage::Undo && !m_options.yes) {
            if (m_plans[i] && m_plans[i]->state == engine::UndoPlan::State::Ready)
                indexes.push_back(i);
        } else if (stage != Stage::Rename || m_options.yes || m_sessions[i]) {
            indexes.push_back(i);
        }
    }
    return indexes;
}

// On a worker thread: each index is taken by one thread, so its session is touched by no other.
Runner::Done Runner::work(std::size_t index, Stage stage)
{
    const Folder &folder = m_folders[index];
    Done done{index, {}, waitsForAnswer(stage)};
    if (stage == Stage::PlanUndo || stage == Stage::Undo)
        done.result = m_job.undo(folder, stage, stage == Stage::Undo ? std::move(m_plans[index]) : nullptr);
    else
        done.result = stage == Stage::Rename
                          ? m_job.run(folder, stage, std::move(m_sessions[index]), std::move(m_renamePlans[index]))
                          : m_job.run(folder, stage, nullptr, nullptr);
    return done;
}

// On the calling thread, in folder order. Returns false once standard output fails: no folder starts after.
bool Runner::emit(Done &done)
{
    count(m_folders[done.index], done.result);
    const bool written = write(done);
    if (done.keep) {
        // A folder whose pass cannot begin waits for nothing.
        if (!done.result.renameRefused()) {
            m_sessions[done.index] = std::move(done.result.session);
            m_renamePlans[done.index] = std::move(done.result.renamePlan);
        }
        m_plans[done.index] = std::move(done.result.undoPlan);
    }
    return written && !stopRequested();
}

void Runner::count(const Folder &folder, const FolderResult &result)
{
    m_anyGivenRead = m_anyGivenRead || (result.read() && folder.given);
    m_trouble = m_trouble || !result.read() || result.incomplete() || result.notAllRenamed() || result.undoTrouble() ||
                result.renameRefused();
    m_anyToRename = m_anyToRename || (result.session && !result.renameRefused());
    m_selectionMissing = m_selectionMissing || result.unmatchedName.has_value();
}

bool Runner::write(const Done &done)
{
    // Most folders of a tree write nothing: the progress line stays where it is for them.
    std::optional<Progress::Pause> pause;
    const auto pauseProgress = [&] {
        if (!pause)
            pause.emplace(m_progress);
    };
    const Folder &folder = m_folders[done.index];
    bool errPrinted = false;
    Output err(m_env.err, {}, errPrinted, pauseProgress);
    m_report.messages(folder, done.result, err);
    err.finish();
    if (m_outputFailed)
        return false;
    Output out(m_env.out, m_report.separator(), m_printedBlock, pauseProgress);
    m_report.output(folder, done.result, out);
    m_outputFailed = !out.finish();
    return !m_outputFailed;
}

int Runner::exitStatus(bool declined)
{
    if (m_outputFailed) {
        m_env.err << message(kCannotWrite) << std::flush;
        return UsageError;
    }
    if (stopRequested() && m_env.stopSignal) {
        m_env.err << message("stopped; what was done is shown above") << std::flush;
        return 128 + m_env.stopSignal->load();
    }
    if (m_selectionMissing || !m_anyGivenRead)
        return UsageError;
    return declined || m_trouble ? NotAllRenamed : Success;
}

} // namespace kelvaro::cli
