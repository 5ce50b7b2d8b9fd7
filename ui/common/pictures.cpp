// SPDX-License-Identifier: MIT
#include "ui/common/pictures.h"

#include "resources/cur_button.xpm"
#include "resources/cur_path.xpm"
#include "resources/hand_pointer.xpm"
#include "ui/common/look.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>

namespace kelvaro::ui {

namespace {

// Drawn as SVG and rendered at the size asked for, so a picture is as sharp at 200% as at 100%.
QIcon drawing(const char *name)
{
    return QIcon(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name)));
}

// Shrinks a font until the text fits the width, so a wider system font never runs out of the picture.
QFont fitted(QFont font, const QString &text, qreal height, qreal width)
{
    font.setPixelSize(std::max(1, qRound(height)));
    while (font.pixelSize() > 1 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// The banner's texts, in the song font so the Chinese shows whatever font the system has.
void drawBannerTexts(QPainter &painter, const QRectF &art)
{
    const qreal left = art.left() + art.width() * 0.31;
    const qreal width = art.right() - art.width() * 0.03 - left;

    QFont title = songFont(12);
    title.setBold(true);
    const QString name = QStringLiteral("Kelvaro 主页");
    painter.setFont(fitted(title, name, art.height() * 0.25, width));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(left, art.top() + art.height() * 0.47), name);

    const QString visit = QStringLiteral("点击访问网站");
    painter.setFont(fitted(songFont(9), visit, art.height() * 0.16, width));
    painter.setPen(QColor(0xc4, 0xd8, 0xf8));
    painter.drawText(QPointF(left, art.top() + art.height() * 0.82), visit);
}

} // namespace

// The theme's icon is the one the desktop shows in its menu; the drawing it was made from stands in
// when Kelvaro runs uninstalled.
QIcon appIcon()
{
    return QIcon::fromTheme(kAppId, drawing("app_icon"));
}

QIcon aboutWindowIcon()
{
    return drawing("about_icon");
}

QIcon buttonPicture(ButtonPicture which)
{
    switch (which) {
    case ButtonPicture::Refresh:
        return drawing("btn_refresh");
    case ButtonPicture::Quit:
        return drawing("btn_quit");
    case ButtonPicture::Preview:
        return drawing("btn_preview");
    case ButtonPicture::Rename:
        return drawing("btn_rename");
    }
    return {};
}

QIcon notePicture()
{
    return drawing("img_note");
}

QIcon folderPicture(bool open)
{
    return drawing(open ? "folder_open" : "folder_closed");
}

// Drawn for the box rather than stretched into it: the art keeps its proportions, centred, and a box
// of another shape shows the art's background colour at its sides.
QPixmap aboutBanner(const QSize &box, qreal devicePixelRatio)
{
    QPixmap picture(box * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(QColor(0x22, 0x4a, 0x90));

    QSvgRenderer renderer(QStringLiteral(":/pictures/about_banner.svg"));
    const QSizeF artSize = renderer.viewBoxF().size().scaled(QSizeF(box), Qt::KeepAspectRatio);
    const QRectF art(QPointF((box.width() - artSize.width()) / 2, (box.height() - artSize.height()) / 2), artSize);

    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter, art);
    drawBannerTexts(painter, art);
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
