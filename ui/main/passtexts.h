// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_PASSTEXTS_H
#define KELVARO_UI_MAIN_PASSTEXTS_H

#include <QString>
#include <cstdint>

namespace kelvaro::engine {
struct RenameOutcome;
struct UndoOutcome;
struct UndoPlan;
} // namespace kelvaro::engine

namespace kelvaro::ui {

// The titles of the boxes of 改名 and 撤销上次改名.
QString confirmTitle(); // 确认
QString doneTitle();    // 完成

// What 改名 asks before it moves anything.
QString renameQuestion();
// What 改名 says once it is over: 改名完成，共N个文件，成功转换了M文件, and what became of the journal.
QString renameSummary(const engine::RenameOutcome &outcome);
// 改名完成，共N个文件，成功转换了M文件
QString renameCounts(std::int64_t processed, std::int64_t renamed);

// What 撤销上次改名 says when it has nothing to take back, or cannot; empty for a plan that is ready.
QString undoRefusal(const engine::UndoPlan &plan);
// 要把上次改名的N个文件改回原来的名字吗？
QString undoQuestion(std::int64_t files);
// 撤销完成，共N个文件，改回了M个文件
QString undoSummary(const engine::UndoOutcome &outcome);

} // namespace kelvaro::ui

#endif
