// SPDX-License-Identifier: MIT
#include "ui/main/chooserrules.h"

#include "ui/main/displaytext.h"

#include <QTextDocument>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kelvaro::ui {

namespace {

// Serves both as the root folder and as the separator between parts.
const std::string kRoot = "/";

// The match is part by part, not by characters: "/home/a/x" is below "/home/a", but "/home/ab" is
// not, because what remains ("b") does not start with "/". Root contains every absolute path.
bool isSameOrBelow(std::string_view path, std::string_view folder)
{
    if (folder == kRoot)
        return path.starts_with(kRoot);
    return path == folder || (path.starts_with(folder) && path.substr(folder.size()).starts_with(kRoot));
}

// The non-empty parts of a path between its "/".
std::vector<std::string_view> pathParts(std::string_view path)
{
    // Empty parts from leading, doubled or trailing slashes are skipped: "//a///b/" gives {"a",
    // "b"}.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return parts;
}

} // namespace

std::string listedFolder(const std::string &path)
{
    std::string absolute = path;
    // A relative path is joined to the working folder. If current_path fails it returns an empty
    // path, so the path is then read from the root.
    if (!path.starts_with(kRoot)) {
        std::error_code error;
        absolute = std::filesystem::current_path(error).native() + kRoot + path;
    }
    std::vector<std::string_view> kept;
    for (const std::string_view part : pathParts(absolute)) {
        // A ".." at the root stays at the root, so "/../a" gives "/a". Symbolic links are left
        // unresolved.
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (part != ".") {
            kept.push_back(part);
        }
    }
    std::string folder;
    for (const std::string_view part : kept)
        folder.append(kRoot).append(part);
    // A trailing slash disappears ("/home/u/" gives "/home/u"), and nothing left gives "/".
    return folder.empty() ? kRoot : folder;
}

// The current folder's ancestors come first, root first, each one level deeper than the one
// before. For "/home/u" the rows are "/" at level 0, "/home" at 1 and "/home/u" at 2. The
// subfolders follow at level 3 with full paths such as "/home/u/x".
QList<DirRow> dirListRows(const std::string &current, const std::vector<std::string> &subfolders)
{
    QList<DirRow> rows;
    rows.append({kRoot, QString::fromStdString(kRoot), 0, true});
    std::string path;
    for (const std::string_view part : pathParts(current)) {
        path.append(kRoot).append(part);
        rows.append({path, displayText(part), int(rows.size()), true});
    }
    const int level = int(rows.size());
    // When current is "/", path stays empty, so the prefix is "/" and a subfolder's path is "/x",
    // not "//x".
    const std::string prefix = path + kRoot;
    for (const std::string &name : subfolders)
        rows.append({prefix + name, displayText(name), level, false});
    return rows;
}

int currentDirRow(const std::string &current)
{
    // This is the row of current in dirListRows: root is row 0, so "/home/u" is row 2, its number
    // of parts.
    return int(pathParts(current).size());
}

// Escaped only when Qt would take it for markup: an escaped tip is rich text, which Qt wraps.
QString plainToolTip(const QString &text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap) : text;
}

// The longest containing root wins: for "/home/u/a" with roots "/" and "/home", the result is
// "/home". The result is empty only when no root contains the path.
std::string driveOf(const std::string &path, const std::vector<std::string> &roots)
{
    std::string best;
    for (const std::string &root : roots) {
        if (root.size() > best.size() && isSameOrBelow(path, root))
            best = root;
    }
    return best;
}

bool isUserVolume(const std::string &root, const QByteArray &fileSystemType)
{
    static const QList<QByteArray> pseudo = {
        "proc",     "sysfs",  "devtmpfs",        "devpts",     "cgroup", "cgroup2",    "securityfs",
        "pstore",   "bpf",    "debugfs",         "tracefs",    "mqueue", "hugetlbfs",  "fusectl",
        "configfs", "autofs", "binfmt_misc",     "efivarfs",   "nsfs",   "rpc_pipefs", "selinuxfs",
        "squashfs", "ramfs",  "fuse.gvfsd-fuse", "fuse.portal"};
    static const std::string_view systemFolders[] = {"/proc", "/sys", "/dev", "/run", "/snap", "/var/lib"};
    // Root counts even when its file-system type is in the pseudo list.
    if (root == kRoot)
        return true;
    // The type is tested before the location, so a squashfs mounted below /run/media is still
    // excluded.
    if (pseudo.contains(fileSystemType))
        return false;
    // Removable media are mounted below /run/media by the desktop.
    if (isSameOrBelow(root, "/run/media"))
        return true;
    // Any other mount counts unless it lies at or below a system folder: "/mnt/data" counts,
    // "/var/lib/docker" does not. /run/media was accepted above, before /run could exclude it.
    return std::ranges::none_of(systemFolders, [&](std::string_view folder) { return isSameOrBelow(root, folder); });
}

QPoint chooserPosition(const QPoint &ownerOuterTopLeft, const QRect &workPathRect)
{
    // The result is the rectangle's bottom-left corner offset by the owner's top-left: the owner
    // at (100, 200) with a box at left 10, top 20 and height 25 gives (110, 245).
    return ownerOuterTopLeft + QPoint(workPathRect.left(), workPathRect.top() + workPathRect.height());
}

} // namespace kelvaro::ui
