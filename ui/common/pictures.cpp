// SPDX-License-Identifier: MIT
#include "ui/common/pictures.h"

#include "resources/about_banner.xpm"
#include "resources/about_icon.xpm"
#include "resources/app_icon.xpm"
#include "resources/btn_preview.xpm"
#include "resources/btn_quit.xpm"
#include "resources/btn_refresh.xpm"
#include "resources/btn_rename.xpm"
#include "resources/cur_button.xpm"
#include "resources/cur_path.xpm"
#include "resources/hand_pointer.xpm"
#include "resources/img_folder_closed.xpm"
#include "resources/img_folder_open.xpm"
#include "resources/img_note.xpm"

namespace kelvaro::ui {

QIcon appIcon()
{
    return QIcon(QPixmap(app_icon_xpm));
}

QIcon aboutWindowIcon()
{
    return QIcon(QPixmap(about_icon_xpm));
}

QIcon buttonPicture(ButtonPicture which)
{
    switch (which) {
    case ButtonPicture::Refresh:
        return QIcon(QPixmap(btn_refresh_xpm));
    case ButtonPicture::Quit:
        return QIcon(QPixmap(btn_quit_xpm));
    case ButtonPicture::Preview:
        return QIcon(QPixmap(btn_preview_xpm));
    case ButtonPicture::Rename:
        return QIcon(QPixmap(btn_rename_xpm));
    }
    return {};
}

QIcon notePicture()
{
    return QIcon(QPixmap(img_note_xpm));
}

QIcon folderPicture(bool open)
{
    return QIcon(QPixmap(open ? img_folder_open_xpm : img_folder_closed_xpm));
}

QPixmap aboutBanner(const QSize &box, qreal devicePixelRatio)
{
    QPixmap picture = QPixmap(about_banner_xpm).scaled(box * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

QCursor buttonCursor()
{
    return QCursor(QPixmap(cur_button_xpm), 5, 0);
}

QCursor pathCursor()
{
    return QCursor(QPixmap(cur_path_xpm), 0, 0);
}

// The hot spot is the fingertip.
QCursor handCursor()
{
    return QCursor(QPixmap(hand_pointer_xpm), 5, 0);
}

} // namespace kelvaro::ui
