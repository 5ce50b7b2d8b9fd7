// SPDX-License-Identifier: MIT
#include "cli/runner.h"

#include "cli/cli.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/parallel.h"
#include "cli/question.h"
#include "cli/report.h"

#include <ostream>
#include <utility>

namespace kelvaro::cli {

// One folder's result with what it writes, made ready on a worker thread.
struct Runner::Done
{
    std::size_t index = 0;
    FolderResult result;
    Written written;
};

Runner::Runner(const Options &options, Environment &env, const Report &report, std::vector<Folder> folders)
    : m_options(options), m_env(env), m_report(report), m_folders(std::move(folders)),
      m_progress(env.err, env.stderrIsTerminal, env.progressAfter), m_job(options, env, m_progress),
      m_sessions(m_folders.size())
{
}

int Runner::run()
{
    bool declined = false;
    if (!m_options.rename)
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
    if (m_outputFailed || m_selectionMissing || !m_anyGivenRead)
        return true;
    if (!askToRename(m_env.in, m_env.err)) {
        m_env.err << message(kNothingRenamed);
        return false;
    }
    runStage(Stage::Rename);
    return true;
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
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        if (stage != Stage::Rename || m_options.yes || m_sessions[i])
            indexes.push_back(i);
    return indexes;
}

// On a worker thread: each index is taken by one thread, so its session is touched by no other.
Runner::Done Runner::work(std::size_t index, Stage stage)
{
    const Folder &folder = m_folders[index];
    std::unique_ptr<engine::Session> kept = stage == Stage::Rename ? std::move(m_sessions[index]) : nullptr;
    Done done{index, m_job.run(folder, stage, std::move(kept)), {}};
    done.written = m_report.render(folder, done.result);
    if (!waitsForAnswer(stage))
        done.result.session.reset();
    return done;
}

// On the calling thread, in folder order. Returns false once standard output fails: no folder starts after.
bool Runner::emit(Done &done)
{
    count(m_folders[done.index], done.result);
    if (done.result.session)
        m_sessions[done.index] = std::move(done.result.session);
    return write(done.written);
}

void Runner::count(const Folder &folder, const FolderResult &result)
{
    m_anyGivenRead = m_anyGivenRead || (result.read() && folder.given);
    m_trouble = m_trouble || !result.read() || result.incomplete() || result.notAllRenamed();
    m_selectionMissing = m_selectionMissing || result.unmatchedName.has_value();
}

bool Runner::write(const Written &written)
{
    if (written.err.empty() && (written.out.empty() || m_outputFailed))
        return !m_outputFailed;
    const Progress::Pause pause(m_progress);
    m_env.err << written.err << std::flush;
    if (m_outputFailed || written.out.empty())
        return !m_outputFailed;
    if (m_printedBlock)
        m_env.out << m_report.separator();
    m_printedBlock = true;
    m_env.out << written.out;
    m_env.out.flush();
    m_outputFailed = !m_env.out;
    return !m_outputFailed;
}

int Runner::exitStatus(bool declined)
{
    if (m_outputFailed) {
        m_env.err << message(kCannotWrite) << std::flush;
        return UsageError;
    }
    if (m_selectionMissing || !m_anyGivenRead)
        return UsageError;
    return declined || m_trouble ? NotAllRenamed : Success;
}

} // namespace kelvaro::cli
