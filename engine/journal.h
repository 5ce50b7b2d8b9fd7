// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_JOURNAL_H
#define KELVARO_ENGINE_JOURNAL_H

#include "engine/filesystem.h"
#include "engine/samefile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

// The journal of one rename pass, as text: one line a record, each ending in its own checksum, so that a
// pass killed part-way leaves a journal that reads as far as it got. Names are kept as exact bytes, in hex.
inline constexpr int kJournalVersion = 1;

// What became of a planned move, written once it is over.
enum class MoveMark {
    Moved,    // the file has its new name
    Kept,     // the file kept its old name
    TwoNames, // cut short: the file has its new name and `leftOver` too
};

struct JournalMove
{
    std::uint64_t seq = 0;
    std::string from; // plain names in the pass's folder
    std::string to;
    RenamedFile file;               // who the file was when the move was planned, and how it stood
    std::optional<MoveMark> mark{}; // none: the pass ended before it could say
    std::string leftOver{};         // TwoNames: the other name; Moved: where another program's file was left
};

struct JournalPass
{
    std::string folder; // the folder's path, exact bytes
    std::uint64_t folderDevice = 0;
    std::uint64_t folderInode = 0;
    std::string id; // names the pass's private names
    std::vector<JournalMove> moves;
    bool ended = false;  // the pass closed it
    bool undone = false; // an undo has taken it back
};

// A record with its checksum, as one line.
std::string journalLine(const std::string &record);

std::string headerLines(const std::string &folder, const FileState &folderIdentity, const std::string &id);
std::string moveLine(const JournalMove &move);
// The same for `file` moving from `from` to `to`.
std::string moveLine(std::uint64_t seq, const RenamedFile &file, std::string_view from, std::string_view to);
std::string markLine(std::uint64_t seq, MoveMark mark, const std::string &leftOver);
std::string endLine(std::uint64_t moves);
std::string undoneLine(std::int64_t nowNs);

enum class JournalFault {
    None,
    Corrupt,      // a line that does not parse or whose checksum does not match, or no header
    Newer,        // written by a newer version
    LeavesFolder, // names something other than a plain file name in its own folder
};

struct JournalReading
{
    JournalPass pass;
    JournalFault fault = JournalFault::None;
    std::size_t badLine = 0; // 1-based, for Corrupt and LeavesFolder
};

// Reads a journal's text a piece at a time, so that a large one is never held whole.
class JournalParser
{
public:
    // Takes the next bytes. Returns false once a fault is found: the rest need not be read.
    bool feed(std::string_view bytes);
    // What the journal says. A last line without its line end is a write cut short: it is left out, as
    // a pass killed part-way would have it. A journal with no line at all holds no move.
    JournalReading finish();

private:
    bool line(std::string_view full);

    JournalReading m_reading;
    std::string m_partial; // the start of a line that the next piece ends
    std::size_t m_number = 0;
    bool m_failed = false;
};

// The same, for a journal's whole text.
JournalReading readJournal(std::string_view text);

} // namespace kelvaro::engine

#endif
