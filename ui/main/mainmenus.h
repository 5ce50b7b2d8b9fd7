// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_MAINMENUS_H
#define KELVARO_UI_MAIN_MAINMENUS_H

#include "engine/numbering.h"
#include "engine/session.h"
#include "engine/tagencoding.h"

#include <QString>
#include <array>
#include <functional>

class QAction;
class QMenuBar;

namespace kelvaro::ui {

// Captions that other texts send the user to.
inline const QString kSettingsMenuCaption = QStringLiteral("设置");
inline const QString kPreferId3v2Caption = QStringLiteral("优先使用ID3v2标题");
inline const QString kGbkCaption = QStringLiteral("简体中文（GBK）");
inline const QString kBig5Caption = QStringLiteral("繁体中文（Big5）");
inline const QString kAutoEncodingCaption = QStringLiteral("自动识别");

// What the items of the main window's menus do.
struct MenuCommands
{
    std::function<void()> preview;
    std::function<void()> rename;
    std::function<void()> undo;
    std::function<void()> quit;
    std::function<void()> chooseFolder;
    std::function<void(engine::Numbering)> numbering;
    std::function<void(engine::Scope)> scope;
    std::function<void(bool)> preferId3v2;
    std::function<void(engine::TagEncoding)> encoding;
    std::function<void()> why;
    std::function<void()> history;
    std::function<void()> about;
};

// The items whose check marks show the modes.
struct ModeItems
{
    std::array<QAction *, 3> m_setting_2{}; // numbering, by its value
    std::array<QAction *, 2> m_setting_3{}; // scope, by its value
    QAction *m_id3v2 = nullptr;
    std::array<QAction *, 3> m_encoding{}; // the code page of the tags, by its value
};

// Fills the menu bar: 文件, 设置 and 帮助, every item and separator named as users and tests know it. Each
// either-or mode is one group that keeps exactly one item checked. F10 and a lone Alt press open the menus.
ModeItems createMainMenus(QMenuBar *bar, const MenuCommands &commands);

} // namespace kelvaro::ui

#endif
