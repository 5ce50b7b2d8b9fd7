// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_PICTURES_H
#define KELVARO_UI_COMMON_PICTURES_H

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kelvaro::ui {

// The application id: the desktop entry, the installed icon and the AppStream file carry this name.
inline const QString kAppId = QStringLiteral("org.example.kelvaro");

enum class ButtonPicture {
    Refresh,
    Quit,
    Preview,
    Rename,
};

// Every picture the windows show, in one place, so each window asks for a picture by its role.
QIcon appIcon();
QIcon aboutWindowIcon();
QIcon buttonPicture(ButtonPicture which);
QIcon notePicture();
QIcon folderPicture(bool open);
// The About box's picture, drawn for a box of `box` device-independent pixels.
QPixmap aboutBanner(const QSize &box, qreal devicePixelRatio);

QCursor buttonCursor();
QCursor pathCursor();
QCursor handCursor();

} // namespace kelvaro::ui

#endif
