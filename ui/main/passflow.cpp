// SPDX-License-Identifier: MIT
#include "ui/main/passflow.h"

#include "engine/renamepass.h"
#include "engine/undo.h"
#include "ui/common/messagebox.h"
#include "ui/main/busycursor.h"
#include "ui/main/passtexts.h"

#include <unistd.h>

namespace kelvaro::ui {

namespace {

// A box shows the normal pointer, even while the pass keeps the window busy behind it.
bool ask(QWidget *parent, const QString &text)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    // True only for OK.
    return showMessage(parent, text, confirmTitle(), MessageButtons::OkCancel);
}

void tell(QWidget *parent, const QString &text, const QString &title)
{
    const OverrideCursor normal(Qt::ArrowCursor);
    showMessage(parent, text, title, MessageButtons::Ok);
}

} // namespace

void renameAsked(QWidget *parent, engine::Session &session, engine::FileSystem &fs, engine::JournalStore &journal)
{
    // The plan is made before anything is asked, so a busy folder or a journal store that cannot
    // be used is told at once, with no question and no file renamed.
    engine::RenamePlan plan = engine::planRename(session, fs, &journal);
    if (const QString refused = renameRefusal(plan); !refused.isEmpty()) {
        tell(parent, refused, renameTitle());
        return;
    }
    // Cancel returns with nothing run; the plan is dropped.
    if (!ask(parent, renameQuestion()))
        return;
    // Only the rename run is given this process's id; the undo run gets default options.
    const engine::RenameOutcome outcome = engine::runRename(session, fs, plan, {.pid = int(getpid())});
    tell(parent, renameSummary(outcome), doneTitle());
}

void undoAsked(QWidget *parent, engine::Session &session, engine::FileSystem &fs, engine::JournalStore &journal)
{
    engine::UndoPlan plan = engine::planUndo(session, fs, journal);
    // Every state but Ready, Nothing included, ends in one box from undoRefusal with no question.
    if (plan.state != engine::UndoPlan::State::Ready) {
        tell(parent, undoRefusal(plan), undoTitle());
        return;
    }
    // The question depends on the plan: how many moves, whether the journal was cut short, and
    // whether a previous undo is retried.
    if (!ask(parent, undoQuestion(plan)))
        return;
    const engine::UndoOutcome outcome = engine::runUndo(session, fs, plan, {});
    tell(parent, undoSummary(outcome), doneTitle());
}

} // namespace kelvaro::ui
