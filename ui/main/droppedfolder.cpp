// SPDX-License-Identifier: MIT
#include "ui/main/droppedfolder.h"

#include "engine/filesystem.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>

namespace kelvaro::ui {

namespace {

// Keeps a lone root: "/music//" becomes "/music", while "/" stays "/".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The part before the last slash: "/music/a.mp3" gives "/music", and "/a.mp3" gives "/".
std::string folderHolding(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string(1, '/') : path.substr(0, slash);
}

} // namespace

std::optional<std::string> localPath(const QUrl &url)
{
    // Only file URLs with no host or "localhost" count.
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QStringLiteral("localhost")))
        return std::nullopt;
    // Decoded by hand: QUrl::toLocalFile() reads the bytes as UTF-8 and loses any that are not.
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A path that is not absolute names nothing here.
    if (!bytes.startsWith('/'))
        return std::nullopt;
    return withoutTrailingSlashes(bytes.toStdString());
}

bool canDropFolder(const QList<QUrl> &urls)
{
    return std::ranges::any_of(urls, [](const QUrl &url) { return localPath(url).has_value(); });
}

std::optional<std::string> droppedFolder(const QList<QUrl> &urls, engine::FileSystem &fs)
{
    // The first local URL decides; later ones are never looked at.
    for (const QUrl &url : urls) {
        std::optional<std::string> path = localPath(url);
        if (!path)
            continue;
        const engine::SysResult<engine::Folder> opened = fs.openFolder(*path);
        // Only ENOTDIR, meaning a file was dropped, gives the folder holding it; any other failure
        // keeps the path itself.
        if (!opened && opened.error() == ENOTDIR)
            return folderHolding(*path);
        return path;
    }
    return std::nullopt;
}

} // namespace kelvaro::ui
