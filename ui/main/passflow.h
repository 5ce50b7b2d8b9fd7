// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_PASSFLOW_H
#define KELVARO_UI_MAIN_PASSFLOW_H

class QWidget;

namespace kelvaro::engine {
class FileSystem;
class JournalStore;
struct Session;
} // namespace kelvaro::engine

namespace kelvaro::ui {

// 改名 as the window offers it: asks, renames every file in scope, and tells what it did. The caller scans
// the folder afterwards, also after Cancel.
void renameAsked(QWidget *parent, engine::Session &session, engine::FileSystem &fs, engine::JournalStore &journal);

// 撤销上次改名: says when there is nothing to take back (or why it cannot), else asks, takes the folder's last
// rename back and tells what it did. The caller scans the folder afterwards.
void undoAsked(QWidget *parent, engine::Session &session, engine::FileSystem &fs, engine::JournalStore &journal);

} // namespace kelvaro::ui

#endif
