// SPDX-License-Identifier: MIT
#include "ui/main/chooserrules.h"

#include <QDir>
#include <QTextDocument>

namespace kelvaro::ui {

namespace {

const QString kRoot = QStringLiteral("/");

bool isSameOrBelow(const QString &path, const QString &folder)
{
    if (folder == kRoot)
        return path.startsWith(kRoot);
    return path == folder || path.startsWith(folder + kRoot);
}

} // namespace

QString listedFolder(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QList<DirRow> dirListRows(const QString &current, const QStringList &subfolders)
{
    QList<DirRow> rows;
    rows.append({kRoot, kRoot, 0, true});
    QString path;
    for (const QString &part : current.split(kRoot, Qt::SkipEmptyParts)) {
        path += kRoot + part;
        rows.append({path, part, int(rows.size()), true});
    }
    const int level = int(rows.size());
    const QString prefix = path + kRoot;
    for (const QString &name : subfolders)
        rows.append({prefix + name, name, level, false});
    return rows;
}

int currentDirRow(const QString &current)
{
    return int(current.split(kRoot, Qt::SkipEmptyParts).size());
}

QString plainToolTip(const QString &path)
{
    return Qt::convertFromPlainText(path, Qt::WhiteSpaceNoWrap);
}

QString driveOf(const QString &path, const QStringList &roots)
{
    QString best;
    for (const QString &root : roots) {
        if (root.size() > best.size() && isSameOrBelow(path, root))
            best = root;
    }
    return best;
}

bool isUserVolume(const QString &root, const QByteArray &fileSystemType)
{
    static const QList<QByteArray> pseudo = {
        "proc",     "sysfs",  "devtmpfs",        "devpts",     "cgroup", "cgroup2",    "securityfs",
        "pstore",   "bpf",    "debugfs",         "tracefs",    "mqueue", "hugetlbfs",  "fusectl",
        "configfs", "autofs", "binfmt_misc",     "efivarfs",   "nsfs",   "rpc_pipefs", "selinuxfs",
        "squashfs", "ramfs",  "fuse.gvfsd-fuse", "fuse.portal"};
    static const QStringList systemFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                              QStringLiteral("/dev"),  QStringLiteral("/run"),
                                              QStringLiteral("/snap"), QStringLiteral("/var/lib")};
    if (root == kRoot)
        return true;
    if (pseudo.contains(fileSystemType))
        return false;
    // Removable media are mounted below /run/media by the desktop.
    if (isSameOrBelow(root, QStringLiteral("/run/media")))
        return true;
    for (const QString &folder : systemFolders) {
        if (isSameOrBelow(root, folder))
            return false;
    }
    return true;
}

QPoint chooserPosition(const QPoint &ownerOuterTopLeft, const QRect &workPathRect)
{
    return ownerOuterTopLeft + QPoint(workPathRect.left(), workPathRect.top() + workPathRect.height());
}

} // namespace kelvaro::ui
