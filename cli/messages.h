// SPDX-License-Identifier: MIT
#ifndef KELVARO_CLI_MESSAGES_H
#define KELVARO_CLI_MESSAGES_H

#include "engine/rowstatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {
struct RecoveryOutcome;
struct StoreProblem;
struct UndoOutcome;
struct UndoPlan;
struct UndoRow;
enum class UndoStatus;
struct FileTable;
struct RenameOutcome;
} // namespace kelvaro::engine

namespace kelvaro::cli {

struct Folder;
struct FolderResult;
class Output;
struct UsageProblem;

inline constexpr std::string_view kProgram = "kelvaro-cli";
inline constexpr std::string_view kCannotWrite = "cannot write to standard output";
inline constexpr std::string_view kNothingRenamed = "nothing renamed";
inline constexpr std::string_view kNothingUndone = "nothing undone";
// The question before a rename; the window asks the same.
inline constexpr std::string_view kRenameQuestion = "确实要进行文件改名？改名以后可以用“撤销上次改名”改回来。";

// The question before an undo of `files` files.
std::string undoQuestion(std::int64_t files);
// The summary line of a pass: 改名完成，共N个文件，成功转换了M文件, as the window says it; a stopped pass
// says it stopped.
std::string passSummary(std::int64_t processed, std::int64_t renamed, bool stopped);
// The same for an undo: 撤销完成，共N个文件，改回了M个文件
std::string undoSummary(std::int64_t files, std::int64_t restored, bool stopped);

// An argument or a name as a terminal can show it, in quotes: no control character of it reaches the terminal.
std::string inQuotes(std::string_view raw);

// One line of standard error: the program's name, then `text`.
std::string message(std::string_view text);

// The line of a command line that cannot run.
std::string usageMessage(const UsageProblem &problem);

// What went wrong in the stage's listing of `folder`, one line each.
std::string listingMessages(const Folder &folder, const FolderResult &result);

// The line of a FOLDER that holds no MP3 file.
std::string noMp3Files(const Folder &folder);

// A stable name for a row's status, for programs: "renamed", "name_taken", ...
std::string_view statusCode(engine::RowStatus status);
std::string_view undoStatusCode(engine::UndoStatus status);

// Why a file of an undo stays where it is; empty when it is back.
std::string undoReasonFor(const engine::UndoRow &row);
// One line for each file of the undo that stayed where it was, newest move first.
void undoRowReasons(const Folder &folder, const engine::UndoOutcome &undone, bool severalFolders, Output &err);
// Why a folder has nothing to undo, or cannot be undone; empty for a plan that is ready.
std::string undoPlanMessage(const Folder &folder, const engine::UndoPlan &plan);
// One line for each name a cut-short move left in the folder.
std::string strayMessages(const Folder &folder, const engine::FileTable &table, bool severalFolders);
// One line for each move an earlier run left cut short that this run finished, or could not.
std::string recoveredMessages(const Folder &folder, const engine::RecoveryOutcome &recovered, bool severalFolders);
// Why a pass or an undo cannot begin in `folder`: it is busy, or its journals cannot be kept; then `nothing`.
std::string storeMessage(const Folder &folder, const engine::StoreProblem &problem, std::string_view nothing);

// Why a row keeps its name, or would keep it: "the file has no tag", "the name 'x.mp3' is taken"... Empty
// for Renamed. `newName` is the name the row gets, empty when it has none.
std::string reasonFor(engine::RowStatus status, int error, std::string_view newName, std::string_view leftOver = {});

// The reason of row `row` of a previewed table, then what the row says of the code page its tags were read in;
// empty for a row out of scope, and for one that would be renamed with nothing to say of its tags.
std::string previewReason(const engine::FileTable &table, std::size_t row);

// One line for each file of the pass that kept its name, with the reason, in table order. With several
// folders each file is named by its path.
void rowReasons(const Folder &folder, const engine::RenameOutcome &pass, bool severalFolders, Output &err);

// What a pass or an undo of `result` left, and the names a cut-short move left in the folder: the lines of
// standard error that every report gives after the folder's listing.
void outcomeMessages(const Folder &folder, const FolderResult &result, bool severalFolders, Output &err);

// The same for the files of a preview that would keep their names.
void previewReasons(const Folder &folder, const engine::FileTable &table, bool severalFolders, Output &err);

} // namespace kelvaro::cli

#endif
