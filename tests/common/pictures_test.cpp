// SPDX-License-Identifier: MIT
#include "ui/common/pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace kelvaro::ui;

namespace {

// `extent` is the size, in device-independent pixels, at which the picture is tested.
struct Picture
{
    const char *name;
    std::function<QIcon()> make;
    int extent;
};

const QList<Picture> &pictures()
{
    // Built once. The data rows store indexes into this list, so its order must stay stable while
    // a test runs.
    static const QList<Picture> all = {
        {"app", appIcon, 32},
        {"about window", aboutWindowIcon, 32},
        {"refresh", [] { return buttonPicture(ButtonPicture::Refresh); }, 32},
        {"quit", [] { return buttonPicture(ButtonPicture::Quit); }, 32},
        {"preview", [] { return buttonPicture(ButtonPicture::Preview); }, 32},
        {"rename", [] { return buttonPicture(ButtonPicture::Rename); }, 32},
        {"note", notePicture, 32},
        {"folder open", [] { return folderPicture(true); }, 16},
        {"folder closed", [] { return folderPicture(false); }, 16},
    };
    return all;
}

// Share of pixels that differ clearly between two images of one size.
double differingShare(const QImage &a, const QImage &b)
{
    // Both images are converted to one format so pixel values compare directly. The sizes are
    // taken from `a`, so `b` must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            // A pixel counts when its four channel differences add up to more than 48. For
            // example, 13 in each channel (52) counts; 12 in each (48) does not.
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                    std::abs(qAlpha(p) - qAlpha(q)) >
                48)
                ++differing;
        }
    }
    return double(differing) / (x.width() * x.height());
}

// The banner's note is its only yellow; its bounding box shows whether the art was stretched.
QRect yellowBounds(const QImage &picture)
{
    // Starts empty and grows, through `|=`, to the smallest rectangle holding every yellow pixel.
    QRect bounds;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            const QRgb p = image.pixel(column, row);
            // Strong red, middling green, little blue.
            if (qRed(p) > 200 && qGreen(p) > 140 && qGreen(p) < 210 && qBlue(p) < 110)
                bounds |= QRect(column, row, 1, 1);
        }
    }
    return bounds;
}

qsizetype countPixels(const QImage &picture, const std::function<bool(QRgb)> &test)
{
    qsizetype count = 0;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            count += test(image.pixel(column, row)) ? 1 : 0;
    return count;
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void rendersAtEveryScale_data();
    void rendersAtEveryScale();
    void finerThanAnEnlargedSmallRendering_data();
    void finerThanAnEnlargedSmallRendering();
    void picturesDifferFromEachOther();

    void bannerFillsItsBoxAtEveryScale_data();
    void bannerFillsItsBoxAtEveryScale();
    void bannerArtKeepsItsProportionsInAnyBox();
    void bannerCarriesText();

    void themeIconsExistAtEverySize();
    void windowIconIsTheInstalledThemeIcon();
};

void PicturesTest::init()
{
    // A machine where Kelvaro is installed must not decide where the icon comes from.
    QIcon::setThemeSearchPaths({});
}

void PicturesTest::rendersAtEveryScale_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<qreal>("scale");
    for (int i = 0; i < pictures().size(); ++i)
        for (const qreal scale : {1.0, 1.5, 2.0, 3.0})
            QTest::addRow("%s at %g", pictures()[i].name, scale) << i << scale;
}

// A bitmap icon gives at most its own pixels; a drawing gives every device pixel asked for.
void PicturesTest::rendersAtEveryScale()
{
    QFETCH(int, index);
    QFETCH(qreal, scale);
    const Picture &picture = pictures()[index];
    // Asks for the extent at the given device pixel ratio. For example, a 16-pixel folder at 1.5
    // must come back as 24×24 with ratio 1.5.
    const QPixmap pixmap = picture.make().pixmap(QSize(picture.extent, picture.extent), scale);
    QCOMPARE(pixmap.size(), QSize(picture.extent, picture.extent) * scale);
    QCOMPARE(pixmap.devicePixelRatio(), scale);
    const QImage image = pixmap.toImage();
    // More than an eighth of the pixels must be nearly opaque, so a blank rendering fails. At
    // 48×48 that means over 288 pixels.
    QVERIFY(countPixels(image, [](QRgb p) { return qAlpha(p) > 200; }) > image.width() * image.height() / 8);
}

void PicturesTest::finerThanAnEnlargedSmallRendering_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < pictures().size(); ++i)
        QTest::addRow("%s", pictures()[i].name) << i;
}

void PicturesTest::finerThanAnEnlargedSmallRendering()
{
    QFETCH(int, index);
    const Picture &picture = pictures()[index];
    const QSize size(picture.extent, picture.extent);
    const QImage sharp = picture.make().pixmap(size, 3.0).toImage();
    // The 1× rendering scaled up three times over.
    const QImage enlarged = picture.make().pixmap(size, 1.0).toImage().scaled(size * 3);
    QCOMPARE(sharp.size(), enlarged.size());
    // Over 3% of pixels must differ clearly, so the 3× rendering has to be drawn at that
    // resolution.
    QVERIFY2(differingShare(sharp, enlarged) > 0.03, "the 3x rendering is only the 1x one enlarged");
}

void PicturesTest::picturesDifferFromEachOther()
{
    QList<QImage> rendered;
    for (const Picture &picture : pictures())
        rendered << picture.make().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < rendered.size(); ++i)
        for (int j = i + 1; j < rendered.size(); ++j)
            QVERIFY2(rendered[i] != rendered[j],
                     qPrintable(QStringLiteral("%1 = %2").arg(pictures()[i].name, pictures()[j].name)));
}

void PicturesTest::bannerFillsItsBoxAtEveryScale_data()
{
    QTest::addColumn<qreal>("scale");
    for (const qreal scale : {1.0, 1.5, 2.0, 3.0})
        QTest::addRow("%g", scale) << scale;
}

void PicturesTest::bannerFillsItsBoxAtEveryScale()
{
    QFETCH(qreal, scale);
    const QSize box(163, 80); // The About box's Image1.
    const QPixmap banner = aboutBanner(box, scale);
    // 163×80 at 1.5 is 244.5×120, which rounds to 245×120. Dividing back by 1.5 gives about 163.3,
    // so the device-independent size is again 163×80.
    QCOMPARE(banner.size(), (QSizeF(box) * scale).toSize());
    QCOMPARE(banner.devicePixelRatio(), scale);
    QCOMPARE(banner.deviceIndependentSize().toSize(), box);
    if (scale > 1) {
        const QImage enlarged = aboutBanner(box, 1.0).toImage().scaled(banner.size());
        // The enlarged 1× banner must differ from the native rendering in over 2% of pixels.
        QVERIFY(differingShare(banner.toImage(), enlarged) > 0.02);
    }
}

void PicturesTest::bannerArtKeepsItsProportionsInAnyBox()
{
    const QRect inBox = yellowBounds(aboutBanner(QSize(163, 80), 2.0).toImage());
    // The note must be large enough that its aspect ratio is meaningful.
    QVERIFY(inBox.width() > 20 && inBox.height() > 40);
    const double aspect = double(inBox.width()) / inBox.height();
    // In a box twice as wide and in one twice as tall, the note's width-to-height ratio must stay
    // within 5%, so the art is not stretched.
    for (const QSize &other : {QSize(326, 80), QSize(163, 160)}) {
        const QRect bounds = yellowBounds(aboutBanner(other, 2.0).toImage());
        QVERIFY(!bounds.isEmpty());
        QVERIFY2(std::abs(double(bounds.width()) / bounds.height() - aspect) < 0.05 * aspect,
                 qPrintable(QStringLiteral("%1x%2").arg(other.width()).arg(other.height())));
    }
}

// The texts sit right of the note; white is drawn nowhere else.
void PicturesTest::bannerCarriesText()
{
    const QImage banner = aboutBanner(QSize(163, 80), 2.0).toImage();
    // The right 70% of the banner: at 2× the banner is 326 pixels wide, so this part starts at
    // column 97 and is 228 wide.
    const QImage textSide = banner.copy(banner.width() * 3 / 10, 0, banner.width() * 7 / 10, banner.height());
    QVERIFY(countPixels(textSide, [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; }) > 100);
    // The left quarter, where the note sits, must hold no near-white pixel.
    QCOMPARE(countPixels(banner.copy(0, 0, banner.width() / 4, banner.height()),
                         [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; }),
             0);
}

void PicturesTest::themeIconsExistAtEverySize()
{
    const QIcon drawn(QStringLiteral(":/pictures/app_icon.svg"));
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Each installed size is looked up under the build-time icon root by the application id.
        const QString path = QStringLiteral(KELVARO_ICON_ROOT "/%1x%1/apps/%2.png").arg(size).arg(kAppId);
        const QImage png(path);
        QVERIFY2(!png.isNull(), qPrintable(path));
        QCOMPARE(png.size(), QSize(size, size));
        // Rendered from the drawing the window shows, not kept as a copy of it.
        QVERIFY2(differingShare(png, drawn.pixmap(QSize(size, size), 1.0).toImage()) < 0.01, qPrintable(path));
    }
}

// Where the icon theme holds Kelvaro's icon, the window takes it, so menu entry and window match.
void PicturesTest::windowIconIsTheInstalledThemeIcon()
{
    // With no theme search paths, `appIcon` comes back without a theme name.
    QVERIFY(appIcon().name().isEmpty());
    QTemporaryDir share;
    QVERIFY(share.isValid());
    const QString sized = QStringLiteral("%1/hicolor/48x48/apps").arg(share.path());
    QVERIFY(QDir().mkpath(sized));
    QImage marker(48, 48, QImage::Format_ARGB32);
    marker.fill(Qt::magenta);
    QVERIFY(marker.save(sized + QStringLiteral("/%1.png").arg(kAppId)));
    QFile index(share.path() + QStringLiteral("/hicolor/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    // The theme index lists its single fixed 48×48 directory, which is where lookup finds the
    // marker.
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    index.close();

    QIcon::setThemeSearchPaths({share.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = appIcon();
    QCOMPARE(icon.name(), kAppId);
    // The magenta center shows the window icon comes from the theme file, not from the built-in
    // drawing.
    QCOMPARE(icon.pixmap(QSize(48, 48), 1.0).toImage().pixelColor(24, 24), QColor(Qt::magenta));
}

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
