// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_SETTINGS_H
#define KELVARO_UI_MAIN_SETTINGS_H

#include <QString>
#include <string>
#include <string_view>

namespace kelvaro::ui {

inline const QString kLastPathKey = QStringLiteral("lastpath");
inline const QString kAddNumberKey = QStringLiteral("addnumber");
inline const QString kConvertAllKey = QStringLiteral("ConvertAll");

// The menu item a stored mode names: a whole decimal number from 0 to itemCount - 1 (blanks around it,
// a sign and a fraction of zeros allowed). Anything else names item 0, so a damaged store can never
// leave a menu without its check mark.
int storedMenuIndex(std::string_view text, int itemCount);

// The text stored for a menu index: its decimal digits.
QString menuIndexText(int index);

// The per-user store of the three settings: section "setting" of
// $XDG_CONFIG_HOME/Kelvaro/Kelvaro.ini (an INI file, so it can be read and mended by hand).
// A store that cannot be read gives the defaults; a write that fails is dropped: neither stops the tool.
class SettingsStore
{
public:
    // The stored text of `key`, or `defaultValue` when the key is absent.
    static QString read(const QString &key, const QString &defaultValue);
    // Creates or replaces `key`.
    static void write(const QString &key, const QString &value);

    // A path in exact bytes. It is stored as text when it is UTF-8, so the file reads and mends by hand as
    // before, and as a byte array otherwise (a folder named on a Chinese Windows machine).
    static std::string readPath(const QString &key, const std::string &defaultValue);
    static void writePath(const QString &key, const std::string &bytes);
};

} // namespace kelvaro::ui

#endif
