// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_DISPLAYTEXT_H
#define KELVARO_UI_MAIN_DISPLAYTEXT_H

#include <QString>
#include <string_view>

class QFontMetrics;

namespace kelvaro::ui {

// How a name or path of exact bytes is shown, in every list, label and tool tip: the engine's rule
// (UTF-8 as it is, otherwise GBK), so a name reads the same in the window and in kelvaro-cli.
QString displayText(std::string_view bytes);

struct ElidedText
{
    QString shown;
    bool elided = false; // `shown` is not the whole text
};

// `text` when it fits in `width` pixels; otherwise as much of its end as fits behind "…". A path's end
// names the folder, so that is the part kept. Whole characters only.
ElidedText elideStart(const QString &text, const QFontMetrics &metrics, int width);

} // namespace kelvaro::ui

#endif
