// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_PASSTEXTS_H
#define KELVARO_UI_MAIN_PASSTEXTS_H

#include <QString>
#include <cstdint>

namespace kelvaro::engine {
struct RenameOutcome;
struct RenamePlan;
struct StoreProblem;
struct UndoOutcome;
struct UndoPlan;
} // namespace kelvaro::engine

namespace kelvaro::ui {

// The titles of the boxes of 改名 and 撤销上次改名.
QString confirmTitle(); // 确认
QString doneTitle();    // 完成
QString renameTitle();  // 改名: when it cannot begin
QString undoTitle();    // 撤销上次改名: when there is nothing to take back, or it cannot begin

// What 改名 asks before it moves anything.
QString renameQuestion();
// Why 改名 cannot begin: the folder is busy, or its journals cannot be kept; empty when it can.
QString renameRefusal(const engine::RenamePlan &plan);
// What 改名 says once it is over: 改名完成，共N个文件，成功转换了M文件, and what became of the journal.
QString renameSummary(const engine::RenameOutcome &outcome);
// 改名完成，共N个文件，成功转换了M文件
QString renameCounts(std::int64_t processed, std::int64_t renamed);

// What 撤销上次改名 says when it has nothing to take back, or cannot; empty for a plan that is ready.
QString undoRefusal(const engine::UndoPlan &plan);
// What it asks: 要把上次改名的N个文件改回原来的名字吗？, after what the user must know first.
QString undoQuestion(const engine::UndoPlan &plan);
// 撤销完成，共N个文件，改回了M个文件, and what was left.
QString undoSummary(const engine::UndoOutcome &outcome);

// Why the journals cannot be kept, and where.
QString storeRefusal(const engine::StoreProblem &problem);

} // namespace kelvaro::ui

#endif
