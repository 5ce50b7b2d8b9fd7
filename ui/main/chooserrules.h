// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_CHOOSERRULES_H
#define KELVARO_UI_MAIN_CHOOSERRULES_H

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

namespace kelvaro::ui {

// Paths here are exact bytes: a folder's name need not be UTF-8, and the chooser must open it all the same.
struct DirRow
{
    std::string path;  // absolute
    QString name;      // what the row shows: the folder's own name by displayText, "/" for the root
    int level = 0;     // indentation steps
    bool open = false; // the current folder or one of the folders above it
};

// The folder in the form the directory list reports it: absolute (a relative path is taken from the
// current folder), without "." or ".." parts and without a trailing "/" (except for the root itself).
std::string listedFolder(const std::string &path);

// The rows of the directory list on `current` (as listedFolder gives it): every folder from the root
// down to `current`, then the `subfolders` of `current` one level deeper, in the order given.
QList<DirRow> dirListRows(const std::string &current, const std::vector<std::string> &subfolders);

// The row of `current` itself among dirListRows(current, ...): one per folder above it.
int currentDirRow(const std::string &current);

// A tool tip that shows `text` as named, even when it looks like markup, on one line where it can.
QString plainToolTip(const QString &text);

// The drive of `path`: the longest of `roots` that is `path` or a folder above it; empty when none is.
std::string driveOf(const std::string &path, const std::vector<std::string> &roots);

// Whether a mounted volume belongs in the drive list: not a kernel or container pseudo file system and
// not mounted among the system's own folders. The root is always listed.
bool isUserVolume(const std::string &root, const QByteArray &fileSystemType);

// Where the chooser's outer top-left corner goes: the main window's outer edges moved by the place of
// `work_path` in the client area, so the chooser opens over the label and just below its top edge.
QPoint chooserPosition(const QPoint &ownerOuterTopLeft, const QRect &workPathRect);

} // namespace kelvaro::ui

#endif
