// SPDX-License-Identifier: MIT
#include "ui/common/look.h"
#include "ui/common/pictures.h"
#include "ui/main/form1.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QToolTip>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvaro::ui::kAppTitle);
    QApplication::setOrganizationName(kelvaro::ui::kAppTitle);
    // Ties the window to its menu entry, so the desktop shows the entry's name and icon for it.
    QGuiApplication::setDesktopFileName(kelvaro::ui::kAppId);
    QApplication::setWindowIcon(kelvaro::ui::appIcon());
    // Tool tips show whole file and folder names: in the song font, like the lists they belong to.
    QToolTip::setFont(kelvaro::ui::songFont(10.5));

    // Qt's own texts (context menus, standard buttons) in Chinese like the rest of the tool.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    kelvaro::ui::form1 window;
    window.show();
    return QApplication::exec();
}
