// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_ROWREASON_H
#define KELVARO_UI_MAIN_ROWREASON_H

#include "engine/folderencoding.h"
#include "engine/session.h"

#include <QString>
#include <vector>

namespace kelvaro::ui {

// Why List2 shows 转换失败 for a row, or why the rename pass would leave the name it shows, then on a line
// of its own what `note` says of the code page its tags were read in; empty for a row the pass would
// rename without a note and for a row out of scope.
QString rowReason(const engine::RowFact &fact, engine::ReadingNote note = engine::ReadingNote::None);

// The note of each row of the table the last preview made, for rowReason.
std::vector<engine::ReadingNote> readingNotes(const engine::FileTable &table);

// A row's tool tip: its whole text when the view cuts it, then the reason on a line of its own; empty
// when there is neither.
QString rowToolTip(const QString &text, bool cut, const QString &reason);

} // namespace kelvaro::ui

#endif
