// SPDX-License-Identifier: MIT
#include "resources/app_icon.xpm"
#include "ui/common/look.h"
#include "ui/main/form1.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvaro::ui::kAppTitle);
    QApplication::setOrganizationName(kelvaro::ui::kAppTitle);
    QApplication::setWindowIcon(QIcon(QPixmap(app_icon_xpm)));

    // Qt's own texts (context menus, standard buttons) in Chinese like the rest of the tool.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    kelvaro::ui::form1 window;
    window.show();
    return QApplication::exec();
}
