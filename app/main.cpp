// SPDX-License-Identifier: MIT
#include "ui/common/look.h"
#include "ui/common/pictures.h"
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
    QApplication::setWindowIcon(kelvaro::ui::appIcon());

    // Qt's own texts (context menus, standard buttons) in Chinese like the rest of the tool.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    kelvaro::ui::form1 window;
    window.show();
    return QApplication::exec();
}
