// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_SETTINGS_H
#define KELVARO_UI_MAIN_SETTINGS_H

#include "engine/numbering.h"
#include "engine/session.h"
#include "engine/tagencoding.h"

#include <string>
#include <string_view>

namespace kelvaro::ui {

// The menu item a stored mode names: a whole decimal number from 0 to itemCount - 1 (blanks around it,
// a sign and a fraction of zeros allowed). Anything else names item 0, so a damaged store can never
// leave a menu without its check mark.
int storedMenuIndex(std::string_view text, int itemCount);

// What the tool keeps between runs, in section "setting" of $XDG_CONFIG_HOME/Kelvaro/Kelvaro.ini (an INI
// file, so it can be read and mended by hand). A store that cannot be read gives the defaults; a write
// that fails is dropped: neither stops the tool.
class Settings
{
public:
    // "lastpath": the work folder in exact bytes. It is stored as text when it is UTF-8, so the file reads
    // and mends by hand, and as a byte array otherwise (a folder named on a Chinese Windows machine).
    std::string lastPath;
    engine::Numbering numbering = engine::Numbering::None;   // "addnumber": "0", "1" or "2"
    engine::Scope scope = engine::Scope::All;                // "ConvertAll": "0" or "1"
    bool preferId3v2 = false;                                // "id3v2": "1" is on, anything else off
    engine::TagEncoding encoding = engine::TagEncoding::Gbk; // "encoding": "gbk", "big5" or "auto"

    // Missing values give the home folder, the first menu items, ID3v1 titles and GBK.
    void load();
    void save() const;
    // The work folder alone: the chooser keeps it whenever it closes, the modes wait for 退出.
    void saveLastPath() const;
};

} // namespace kelvaro::ui

#endif
