// SPDX-License-Identifier: MIT
#include "ui/info/desktop.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace kelvaro::ui {

namespace {

UrlOpener &openerSlot()
{
    // Empty until a test sets one, so addresses go to the desktop.
    static UrlOpener opener;
    return opener;
}

} // namespace

bool openUrl(const QUrl &url)
{
    // An installed opener receives every address, and its result is returned unchanged.
    if (const UrlOpener &opener = openerSlot())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

UrlOpener setUrlOpener(UrlOpener opener)
{
    // The previous opener is handed back so a test can reinstall it.
    return std::exchange(openerSlot(), std::move(opener));
}

} // namespace kelvaro::ui
