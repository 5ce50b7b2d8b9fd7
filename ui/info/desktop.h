// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_DESKTOP_H
#define KELVARO_UI_INFO_DESKTOP_H

#include <functional>

class QUrl;

namespace kelvaro::ui {

// Hands an address to the desktop; returns false when nothing took it. Tests install one that only
// records, so no mail client or browser starts.
using UrlOpener = std::function<bool(const QUrl &url)>;

// Gives a "mailto:" or web address to the user's mail client or browser.
bool openUrl(const QUrl &url);

// Replaces the opener (an empty one restores the desktop's) and returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace kelvaro::ui

#endif
