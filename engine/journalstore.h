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
#include <vector>

namespace kelvaro::engine {

// Where a journal stands. Its file name says so, so that passes and undos need not read every journal
// to find the ones that concern them.
enum class JournalState {
    Open,   // its pass is writing it, or was killed before it could close it
    Closed, // its pass ended
    Undone, // an undo took it back
};

struct JournalEntry
{
    std::string stamp; // the pass's start and process: sorts oldest first, and names its private names
    JournalState state = JournalState::Open;

    std::string fileName() const;
};

// One journal file, open and locked for writing: by its pass, or by the undo or the recovery that takes
// it up. Lines are gathered and written together; a line is on disk once flush() has returned.
class JournalFile
{
public:
    // The file keeps its own calls: it may outlive the store that opened it.
    JournalFile(PosixCalls calls, int fd, JournalEntry entry);
    ~JournalFile();
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    const JournalEntry &entry() const { return m_entry; }
    void add(const std::string &line) { m_pending += line; }
    // Writes what was added; the errno when the write fails (the lines stay pending).
    SysStatus flush();
    // Writes what was added and makes the file durable.
    SysStatus sync();
    // The store has given the file a new name.
    void rename(JournalEntry entry) { m_entry = std::move(entry); }

private:
    PosixCalls m_calls;
    int m_fd;
    JournalEntry m_entry;
    std::string m_pending;
};

// Where the journals live: $XDG_STATE_HOME/kelvaro (~/.local/state/kelvaro by default), one folder per
// work folder, named by the work folder's device and inode, each journal a file named by its pass's start
// and its state. Folders are made 0700 and files 0600: they name the user's files.
class JournalStore
{
public:
    // How many journals of one work folder are kept: the newest.
    static constexpr std::size_t kKept = 20;

    explicit JournalStore(std::string root, PosixCalls calls = PosixCalls::system());

    // $XDG_STATE_HOME/kelvaro, or ~/.local/state/kelvaro when it is unset or not absolute.
    static std::string defaultRoot();
    const std::string &root() const { return m_root; }

    // A new journal for a pass over `folder` (its path and who it is), with its header written and on
    // disk; the errno when the store or the file cannot be made or written.
    SysResult<std::unique_ptr<JournalFile>> begin(const std::string &folder, const FileState &identity,
                                                  std::int64_t nowNs, int pid);
    // The folder's journals, newest first; none when it has no folder in the store yet.
    SysResult<std::vector<JournalEntry>> journals(const FileState &identity);
    // What a journal says, read a piece at a time: see JournalParser.
    SysResult<JournalReading> read(const FileState &identity, const JournalEntry &entry);
    // A journal opened to be written on: locked, or EWOULDBLOCK while its pass still runs; a last line
    // cut short by a kill is dropped first, so new lines start on a line of their own.
    SysResult<std::unique_ptr<JournalFile>> reopen(const FileState &identity, const JournalEntry &entry);
    // Makes the journal durable and gives it its new state; it stays open and locked until it goes.
    SysStatus settle(const FileState &identity, JournalFile &journal, JournalState state);
    // Drops all but the newest kKept journals of the folder. Failures leave files behind, nothing more.
    void prune(const FileState &identity);

private:
    std::string folderOf(const FileState &identity) const;
    SysStatus makeFolders(const std::string &folder) const;

    std::string m_root;
    PosixCalls m_calls;
};

} // namespace kelvaro::engine

#endif
