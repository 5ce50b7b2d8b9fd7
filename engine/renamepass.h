// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_RENAMEPASS_H
#define KELVARO_ENGINE_RENAMEPASS_H

#include "engine/rowstatus.h"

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
    int error = 0; // errno, for Unreadable, Refused and LeftUnderTwoNames
};

struct RenameOutcome
{
    bool confirmed = false;
    std::int64_t processed = 0;   // rows in scope
    std::int64_t renamed = 0;     // files moved
    std::vector<RowOutcome> rows; // one per row in scope, in List1 order
};

// Asks for confirmation, moves every file in scope to its previewed name, reports, and always ends
// with a scan (its preview on up to `threads` threads), also after Cancel.
RenameOutcome renamePass(Session &session, FileSystem &fs, Dialogs &dialogs, unsigned threads);

} // namespace kelvaro::engine

#endif
