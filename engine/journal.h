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

// The journal of one rename pass as text: its records, how they are written and how they are read back. Where
// journals live, how they are named, locked and pruned, and a journal's life, are told in journalstore.h.
//
// One record a line; a line is its fields, separated by single spaces, then a space and the CRC-32 of the
// record before it in eight lower-case hexadecimal digits. Names and paths are exact bytes, in hexadecimal.
//
//   kelvaro-journal <version>                                  the first line
//   folder <path> <device> <inode> [<birth>]                   the work folder; birth (version 2): its creation
//                                                              time in nanoseconds, -1 where the file system
//                                                              keeps none
//   pass <pass id> [<pass number>]                             names the pass's private names; its number
//                                                              (version 2) orders the folder's passes
//   move <index> <device> <inode> <size> <mtime> <from> <to>   before the move: the file, and its two names
//   done <index> moved|kept|two [<other name>]                 after it; a later line may replace "two" once
//                                                              the second name is dropped
//   end <moves>                                                the pass is over
//   back <index>                                               an undo is about to move it back
//   backdone <index> moved|kept|two [<other name>]             what the undo did
//   undone <time>                                              every file is back
//
// Version 1 journals (no birth, no pass number) are read as they are; an undo adds back lines to them too.
inline constexpr int kJournalVersion = 2;

// A line longer than this is no line of a journal: it is refused before it is read whole. A folder's path
// (at most PATH_MAX bytes) in hexadecimal is the longest thing a line holds.
inline constexpr std::size_t kMaxJournalLine = 2 * 4096 + 256;

// Move lines go to disk in batches, each on disk before the first move of the batch: a sync costs about as
// much as a hundred renames, so the batches grow, from the first few moves that a pass stopped at once still
// keeps small, four times larger each time: a folder of 10,000 files takes five.
inline constexpr std::size_t kFirstBatch = 64;
inline constexpr std::size_t kLastBatch = 16384;
constexpr std::size_t nextBatch(std::size_t batch)
{
    return batch * 4 < kLastBatch ? batch * 4 : kLastBatch;
}

// What became of a move, or of its undo, written once it is over.
enum class MoveMark : std::uint8_t {
    Moved,    // the file has its new name (an undo's: its old one back)
    Kept,     // the file kept the name it had
    TwoNames, // cut short: the file has its new name and `leftOver` too
};

struct JournalMove
{
    std::uint64_t index = 0; // its place in the pass, from 0
    std::string from;        // plain names in the pass's folder
    std::string to;
    RenamedFile file;                 // who the file was when the move was planned, and how it stood
    std::optional<MoveMark> mark{};   // none: the pass ended before it could say
    std::uint8_t undoTries = 0;       // how many undos wrote that they were about to move it back
    std::optional<MoveMark> undone{}; // what that undo did; none: it was cut short before it could say
    std::string leftOver{}; // of the last mark: TwoNames: the file's other name; the pass's Moved: where another
                            // program's file was left
};

struct JournalPass
{
    int version = 0;
    std::string folder; // the folder's path, exact bytes
    FileState folderIdentity;
    std::string passId;           // names the pass's private names
    std::uint64_t passNumber = 0; // orders the passes of a folder; 0 for a version 1 journal
    std::vector<JournalMove> moves;
    bool ended = false;  // the pass closed it
    bool undone = false; // every file is back
};

// A record with its checksum, as one line.
std::string journalLine(const std::string &record);

std::string headerLines(const std::string &folder, const FileState &folderIdentity, const std::string &passId,
                        std::uint64_t passNumber);
std::string moveLine(const JournalMove &move);
// The same for `file` moving from `from` to `to`.
std::string moveLine(std::uint64_t index, const RenamedFile &file, std::string_view from, std::string_view to);
std::string markLine(std::uint64_t index, MoveMark mark, const std::string &leftOver);
std::string endLine(std::uint64_t moves);
std::string backLine(std::uint64_t index);
std::string backMarkLine(std::uint64_t index, MoveMark mark, const std::string &leftOver);
std::string undoneLine(std::int64_t nowNs);

enum class JournalFault {
    None,
    Corrupt,   // a line that does not parse, whose checksum does not match, or that is too long; or no header
    Newer,     // written by a newer version
    BadName,   // names something other than a plain file name of its folder: a "/", a NUL, "." or "..", or a
               // private name
    HeaderCut, // it ends before its header is whole, or holds nothing: its pass was stopped before any move
};

struct JournalReading
{
    JournalPass pass;
    JournalFault fault = JournalFault::None;
    std::size_t badLine = 0; // 1-based, for Corrupt and BadName
};

// Reads a journal's text a piece at a time, so that a large one is never held whole.
class JournalParser
{
public:
    // Takes the next bytes. Returns false once a fault is found: the rest need not be read.
    bool feed(std::string_view bytes);
    // What the journal says. A last line without its line end is a write cut short: it is left out, as
    // a pass killed part-way would have it.
    JournalReading finish();

private:
    bool line(std::string_view full);
    void fail(JournalFault fault);

    JournalReading m_reading;
    std::string m_partial; // the start of a line that the next piece ends
    std::size_t m_number = 0;
    bool m_failed = false;
};

// The same, for a journal's whole text.
JournalReading readJournal(std::string_view text);

} // namespace kelvaro::engine

#endif
