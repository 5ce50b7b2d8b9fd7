// SPDX-License-Identifier: MIT
#include "ui/common/look.h"
#include "ui/common/pictures.h"
#include "ui/main/commandline.h"
#include "ui/main/form1.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QToolTip>
#include <QTranslator>
#include <string>
#include <vector>

int main(int argc, char *argv[])
{
    // Read before any window exists: help, version and mistakes need no display.
    const kelvaro::ui::CommandLine command =
        kelvaro::ui::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (command.action != kelvaro::ui::CommandLine::Action::OpenWindow) {
        const QCoreApplication core(argc, argv);
        return kelvaro::ui::answerWithoutWindow(command);
    }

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

    kelvaro::ui::form1 window(command.folder);
    window.show();
    return QApplication::exec();
}
