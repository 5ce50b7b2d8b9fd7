// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_COMMANDLINE_H
#define KELVARO_UI_MAIN_COMMANDLINE_H

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace kelvaro::ui {

// What `kelvaro [FOLDER]` was asked to do. Qt's own options (-platform NAME, -style NAME, ...) are
// accepted and left for QApplication, which reads them from the arguments itself.
struct CommandLine
{
    enum class Action { OpenWindow, ShowHelp, ShowVersion, Refuse };
    Action action = Action::OpenWindow;
    // The work folder for this run instead of the stored one, in exact bytes: as given when absolute,
    // otherwise taken from the current folder.
    std::optional<std::string> folder;
    QString problem; // for Refuse: what is wrong, in one line
};

// Reads the arguments after the program's name. Needs no application object, so help, version and
// mistakes are answered without a display.
CommandLine parseCommandLine(const std::vector<std::string> &args);

// The usage, naming the program as QCoreApplication was started; then --version's line.
QString helpText();
QString versionText();

// Answers a command line that opens no window on standard output or error, and gives the exit status:
// 0 after help or version, 2 for a mistake or when standard output cannot be written.
int answerWithoutWindow(const CommandLine &command);

} // namespace kelvaro::ui

#endif
