// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_FOLDERJOB_H
#define KELVARO_CLI_FOLDERJOB_H

#include "engine/filesystem.h"
#include "engine/journalstore.h"
#include "engine/readpool.h"
#include "engine/renamepass.h"
#include "engine/scan.h"
#include "engine/session.h"
#include "engine/undo.h"

#include <memory>
#include <optional>
#include <string>

namespace kelvaro::cli {

struct Environment;
struct Folder;
struct Options;
class Progress;

// What a stage of the run does with each folder.
enum class Stage {
    Preview,            // list and preview
    PreviewForQuestion, // list and preview; the session waits for the answer
    ListForQuestion,    // list only, for a reader that takes no preview; the session waits for the answer
    Rename,             // the pass, on the session of the question or on a fresh listing
    PlanUndo,           // find the pass to take back; the plan waits for the answer
    Undo,               // take it back, on the plan of the question or on a fresh one
};

// The stages whose sessions or plans wait for the answer to the question.
inline bool waitsForAnswer(Stage stage)
{
    return stage == Stage::PreviewForQuestion || stage == Stage::ListForQuestion || stage == Stage::PlanUndo;
}

// What became of one folder in one stage.
struct FolderResult
{
    enum class Kind {
        Listing,  // the folder was listed, or could not be: no preview, no pass
        Preview,  // the table holds a preview
        Pass,     // a rename pass ran; the table is its closing scan's
        UndoPlan, // what an undo would take back, or why nothing
        Undo,     // an undo ran
    };
    Kind kind = Kind::Listing;
    std::unique_ptr<engine::Session> session;       // the folder's table; none when it went no further than the listing
    std::optional<engine::ScanResult> listing;      // none when the question's session was taken on
    bool subfoldersIncomplete = false;              // reported with this stage's listing
    std::optional<std::string> unmatchedName;       // the first --select name that no file has
    bool listedEmpty = false;                       // the listing went on to find no MP3 file
    std::unique_ptr<engine::RenamePlan> renamePlan; // the pass's plan, with the folder's lock, from the question on
    std::optional<engine::RenameOutcome> pass;
    std::unique_ptr<engine::UndoPlan> undoPlan; // what an undo would take back, or why nothing
    std::optional<engine::UndoOutcome> undone;

    // The folder could be listed, now or before the question.
    bool read() const { return !listing || listing->status != engine::ScanStatus::FolderUnreadable; }
    // Something in or below the folder went unread.
    bool incomplete() const
    {
        return (listing && listing->status == engine::ScanStatus::Incomplete) || subfoldersIncomplete;
    }
    // Some file in scope kept its name for a reason, or was not taken because the journal could not be
    // written; one that has its new name already is settled.
    bool notAllRenamed() const;
    // The undo found a journal it cannot trust, a busy folder, or a store it cannot use, or left a file where
    // it was.
    bool undoTrouble() const;
    // The pass cannot begin: the folder is busy, or its journals cannot be kept.
    bool renameRefused() const;
};

// One folder's work, on whichever thread runs it.
class FolderJob
{
public:
    // `closingTable`: the report shows the folder's table after a pass, with its new names.
    FolderJob(const Options &options, const Environment &env, Progress &progress, bool closingTable);

    // `session` and `plan` are the ones the question kept, for the Rename stage; a fresh listing and plan are
    // made without them.
    FolderResult run(const Folder &folder, Stage stage, std::unique_ptr<engine::Session> session,
                     std::unique_ptr<engine::RenamePlan> plan) const;
    // The undo stages: `plan` is the one the question kept, for the Undo stage; one is made without it.
    FolderResult undo(const Folder &folder, Stage stage, std::unique_ptr<engine::UndoPlan> plan) const;

private:
    std::unique_ptr<engine::Session> list(const Folder &folder, Stage stage, engine::FileSystem &fs,
                                          FolderResult &result) const;
    std::optional<std::string> select(engine::FileTable &table) const;
    void finish(Stage stage, engine::FileSystem &fs, FolderResult &result) const;
    void planRename(engine::FileSystem &fs, FolderResult &result) const;
    void rename(engine::FileSystem &fs, FolderResult &result) const;
    unsigned processors() const;
    engine::JournalStore journalStore() const;

    const Options &m_options;
    const Environment &m_env;
    Progress &m_progress;
    bool m_closingTable = false;
    // Shared by the folders of the run, so that a tree of small folders still keeps many reads in flight.
    mutable engine::ReadPool m_reads;
};

} // namespace kelvaro::cli

#endif
