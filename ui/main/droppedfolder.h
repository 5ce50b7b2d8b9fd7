// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_DROPPEDFOLDER_H
#define KELVARO_UI_MAIN_DROPPEDFOLDER_H

#include <QList>
#include <QUrl>
#include <optional>
#include <string>

namespace kelvaro::engine {
class FileSystem;
}

namespace kelvaro::ui {

// The path a URL names on this machine, in exact bytes (a GBK name arrives percent-encoded byte by byte);
// nothing for another scheme or another host.
std::optional<std::string> localPath(const QUrl &url);

// Whether a drag carrying `urls` may be dropped on the main window: some URL is local.
bool canDropFolder(const QList<QUrl> &urls);

// The work folder a drop of `urls` means: the first local one, itself unless `fs` finds a file there, in
// which case the folder holding it. A folder that cannot be opened is still itself, opened like any
// unreadable work folder. Nothing when no URL is local.
std::optional<std::string> droppedFolder(const QList<QUrl> &urls, engine::FileSystem &fs);

} // namespace kelvaro::ui

#endif
