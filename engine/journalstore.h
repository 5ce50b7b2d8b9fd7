// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_JOURNALSTORE_H
#define KELVARO_ENGINE_JOURNALSTORE_H

#include "engine/filesystem.h"
#include "engine/journal.h"
#include "engine/posixcalls.h"
#include "engine/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

// Where journals live, and a journal's life.
//
// The store is $XDG_STATE_HOME/kelvaro (~/.local/state/kelvaro by default): one folder, made 0700, opened
// once per run without following a link, and used only while it is a folder of the user's that no one else
// may write to (the rule ssh and gpg keep for theirs). Every later step goes through its descriptor. In it:
//
//   <device>-<inode>/               one folder per work folder, by who the work folder is; checked the same way
//   <device>-<inode>/<pass id>.<state>  a journal (format: journal.h); only a regular file of the user's is
//                                   read, locked, cut or renamed, and anything else named so refuses the store
//   <device>-<inode>.lock           held while a pass or an undo runs on the work folder; it names the run
//
// A pass id is "<pass number, 10 digits>-<UTC time>-<process>": the number is one more than the highest of the
// folder's journals, so passes are ordered by what was written, never by the clock; the time is for people.
// Version 1 journals are named "<20-digit time>-<process>" and come before every numbered one.
//
// A journal's life, by the state in its name:
//   created   by the pass's first batch of moves, as .open; a pass that moves nothing leaves no journal
//   moves     each batch of move lines is on disk before the first move of the batch
//   done      each move's mark follows it
//   end       the end line; the journal is renamed .journal (Closed), or stays .open while a file of it is
//             left under two names
//   undo      renames it .open, writes back lines (on disk before its moves) and their marks, then renames it
//             .undone once every file is back, else .journal again: the files left alone stay to be undone
//   recovery  the next pass or undo of the folder finishes what an .open journal left cut short, then names it
//             as the steps above would have
//   pruned    a pass keeps the newest 20 journals of its folder; the newest is never dropped
//   .open     so means: something of it may be unfinished. Only a run that holds the folder's lock touches it.
//
// Locking: a pass and an undo hold the folder's lock from before the user is asked until they are over, so
// what the question shows is what is done; a second run is told the folder is busy and by what. The lock is
// an flock on the .lock file, which its holder removes as it lets go.
enum class JournalState {
    Open,   // being written, or left unfinished
    Closed, // its pass ended; some of its files may still be undone
    Undone, // every file is back
};

struct JournalEntry
{
    std::string passId;
    JournalState state = JournalState::Open;
    std::uint64_t passNumber = 0; // 0 for a version 1 journal

    std::string fileName() const;
};

// Why the store, or the folder's part of it, cannot be used. `path` says where.
struct StoreProblem
{
    enum class Kind {
        None,
        Busy,         // another run holds the folder; `holder` says what it is
        Failed,       // a system call failed; `error` says why
        NotAFolder,   // not a folder, or a link
        NotTheUsers,  // another user's
        OpenToOthers, // group or others may write to it
        NotAJournal,  // named like a journal, but no regular file of the user's
    };
    Kind kind = Kind::None;
    int error = 0;
    std::string path{};
    std::string holder{}; // Busy: "rename 1234", "undo 1234", or empty when it could not be read

    bool refused() const { return kind != Kind::None; }
};

// One journal file, open for writing: by its pass, or by the undo or the recovery that takes it up. Lines are
// gathered and written together.
class JournalFile
{
public:
    // The file keeps its own calls and descriptor: it may outlive the store that opened it.
    JournalFile(PosixCalls calls, int fd, JournalEntry entry);
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    const JournalEntry &entry() const { return m_entry; }
    void add(const std::string &line) { m_pending += line; }
    bool hasPending() const { return !m_pending.empty(); }
    // Writes what was added; the errno when the write fails (the lines not written stay pending).
    [[nodiscard]] SysStatus flush();
    // Writes what was added and puts it on disk.
    [[nodiscard]] SysStatus sync();

private:
    friend class FolderJournals;

    PosixCalls m_calls;
    int m_fd;
    JournalEntry m_entry;
    std::string m_pending;
};

// One work folder's journals, opened and checked for one run, with the folder's lock held while it lives.
class FolderJournals
{
public:
    FolderJournals(PosixCalls calls, int rootFd, std::string rootPath, std::string key, int lockFd);
    ~FolderJournals();
    FolderJournals(const FolderJournals &) = delete;
    FolderJournals &operator=(const FolderJournals &) = delete;

    // The folder's journals, newest first. Checked when the store was opened.
    const std::vector<JournalEntry> &entries() const { return m_entries; }
    // What a journal says, read a piece at a time: see JournalParser.
    [[nodiscard]] SysResult<JournalReading> read(const JournalEntry &entry) const;
    // A new journal for a pass over `folder` (its path and who it is), numbered after the folder's others, its
    // header added but not yet written; the errno when the folder's place or the file cannot be made.
    [[nodiscard]] SysResult<std::unique_ptr<JournalFile>> begin(const std::string &folder, const FileState &identity,
                                                                std::int64_t nowNs, int pid);
    // A journal opened to be written on; a last line cut short by a kill is dropped first, so new lines start
    // on a line of their own.
    [[nodiscard]] SysResult<std::unique_ptr<JournalFile>> reopen(const JournalEntry &entry);
    // Puts what the journal holds on disk and gives it `state` in its name, durably.
    [[nodiscard]] SysStatus rename(JournalFile &journal, JournalState state);
    // Removes a journal that holds nothing to keep.
    [[nodiscard]] SysStatus remove(const JournalEntry &entry);
    // Drops all but the newest 20 journals; the newest is never dropped.
    [[nodiscard]] SysStatus prune();

    // The path of a journal, for messages.
    std::string pathOf(const JournalEntry &entry) const;

private:
    friend class JournalStore;
    SysStatus list();
    SysResult<int> openFile(const JournalEntry &entry, int flags) const;
    SysStatus makePlace();

    PosixCalls m_calls;
    int m_rootFd = -1;
    int m_fd = -1; // the folder's place; -1 until it exists
    std::string m_rootPath;
    std::string m_key; // "<device>-<inode>"
    int m_lockFd = -1;
    std::vector<JournalEntry> m_entries;
};

// The store: where it is and how it is reached.
class JournalStore
{
public:
    // How many journals of one work folder are kept: the newest.
    static constexpr std::size_t kKept = 20;

    explicit JournalStore(std::string root, PosixCalls calls = PosixCalls::system());

    // $XDG_STATE_HOME/kelvaro, or ~/.local/state/kelvaro when it is unset or not absolute.
    static std::string defaultRoot();
    const std::string &root() const { return m_root; }

    // Opens the store (making it when it is missing) and the journals of the work folder `identity`, checks
    // both, and takes the folder's lock for `holder` ("rename", "undo"), with this process's id. Nothing when
    // any of it is refused:
    // `problem` says why and where.
    std::unique_ptr<FolderJournals> open(const FileState &identity, std::string_view holder, StoreProblem &problem);

private:
    int openRoot(StoreProblem &problem) const;

    std::string m_root;
    PosixCalls m_calls;
};

} // namespace kelvaro::engine

#endif
