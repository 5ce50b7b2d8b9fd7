// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RENAMEPASS_H
#define KELVARO_ENGINE_RENAMEPASS_H

#include "engine/recovery.h"
#include "engine/rowstatus.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaro::engine {

class FileSystem;
struct Session;

inline constexpr std::string_view kConfirmText = "确实要进行文件改名？这是不可逆转的操作！";
inline constexpr std::string_view kConfirmTitle = "确认";
inline constexpr std::string_view kDoneTitle = "完成";

// The two message boxes of the rename pass, kept behind an interface so the engine has no window code.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // OK and Cancel, Cancel being the default button. Returns true for OK.
    virtual bool confirm(const std::string &text, const std::string &title) = 0;
    // OK only.
    virtual void inform(const std::string &text, const std::string &title) = 0;
};

// 改名完成，共N个文件，成功转换了M文件
std::string summaryText(std::int64_t processed, std::int64_t renamed);

struct RowOutcome
{
    std::string oldName; // as in List1
    std::string newName; // the name the pass tried to give; empty when it found none
    RowStatus status = RowStatus::NoTitle;
    int error = 0;          // errno, for Unreadable, Refused and LeftUnderTwoNames
    std::string leftOver{}; // LeftUnderTwoNames: the file's other name; Renamed: where another program's file
                            // that stood in the way of the move had to be left (empty when none)
};

struct RenameOutcome
{
    bool confirmed = false;
    std::int64_t processed = 0;       // rows in scope that the pass took
    std::int64_t renamed = 0;         // files moved
    std::vector<RowOutcome> rows;     // one per row taken, in List1 order
    int journalError = 0;             // the journal could not be written: no file was moved after that
    int journalCloseError = 0;        // the journal was written but could not be closed: the next pass does it
    bool stopped = false;             // asked to stop: the rows after the one in hand were not taken
    std::vector<Recovered> recovered; // moves an earlier run left cut short, finished first
};

class JournalStore;

struct PassOptions
{
    unsigned threads = 1;                    // for the preview of the closing scan
    JournalStore *journal = nullptr;         // where the pass writes its journal; none only for tests
    const std::atomic<bool> *stop = nullptr; // once set, the pass ends after the file in hand
    int pid = 0;                             // names the journal, with the time
    bool closingPreview = true;              // off when nobody is shown the closing scan's new names
};

// The message shown when the journal could not be written, so the files from there on kept their names.
std::string journalFailureText(int error);
// The message shown when every move was in the journal but the journal could not be closed.
std::string journalCloseFailureText(int error);

// Asks for confirmation, moves every file in scope to its name, reports, and always ends with a scan,
// also after Cancel. A file whose name the last preview showed gets that name, and only while it still
// stands as the preview found it; without a preview the names are worked out now. Every move is in the
// journal before it is made.
RenameOutcome renamePass(Session &session, FileSystem &fs, Dialogs &dialogs, const PassOptions &options);

} // namespace kelvaro::engine

#endif
