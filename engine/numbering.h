// SPDX-License-Identifier: MIT
#ifndef KELVARO_ENGINE_NUMBERING_H
#define KELVARO_ENGINE_NUMBERING_H

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvaro::engine {

// What goes in front of a title.
enum class Numbering : int {
    None = 0,        // 不在歌名后加数字
    FromOldName = 1, // 采用原文件名后两位数字
    Sequence = 2,    // 电脑顺序编排后两位数字
};

// The number the mode puts in front of the title of the file `name` in `folderPath`: for
// Numbering::FromOldName the two characters before ".mp3" as the name is shown, in UTF-8 (a name too short
// for two takes the rest from the folder's path); for Numbering::Sequence serials + 1, at least two digits.
std::string songNumber(std::string_view folderPath, std::string_view name, Numbering mode, std::int64_t serials);

} // namespace kelvaro::engine

#endif
