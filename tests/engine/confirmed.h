// SPDX-License-Identifier: MIT
#ifndef KELVARO_TESTS_CONFIRMED_H
#define KELVARO_TESTS_CONFIRMED_H

#include "engine/filesystem.h"
#include "engine/journalstore.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/undo.h"

namespace kelvaro::testing {

// A rename as a front end runs it once the user said yes: plan, run, and the scan after.
inline engine::RenameOutcome renameConfirmed(engine::Session &session, engine::FileSystem &fs,
                                             engine::JournalStore *journal = nullptr,
                                             const engine::PassOptions &options = {})
{
    engine::RenamePlan plan = engine::planRename(session, fs, journal);
    engine::RenameOutcome outcome = engine::runRename(session, fs, plan, options);
    engine::scan(session, fs, 1);
    return outcome;
}

// The work folder's last rename taken back, when there is one to take back: nothing otherwise.
inline engine::UndoOutcome undoConfirmed(const std::string &folder, engine::FileSystem &fs,
                                         engine::JournalStore &journal, const engine::PassOptions &options = {})
{
    engine::Session session;
    session.workPath = folder;
    engine::UndoPlan plan = engine::planUndo(session, fs, journal);
    if (plan.state != engine::UndoPlan::State::Ready)
        return {};
    return engine::runUndo(session, fs, plan, options);
}

} // namespace kelvaro::testing

#endif
