// SPDX-License-Identifier: MIT
#include "ui/main/commandline.h"

#include "ui/main/chooserrules.h"
#include "ui/main/displaytext.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>

namespace kelvaro::ui {

namespace {

// Stands as the program's name everywhere: the first entry handed to the parser, the start of the
// version line and of every message on standard error.
const QString kProgram = QStringLiteral("kelvaro");
constexpr int kSuccess = 0;
// Returned for every refused command line, and also when help or version cannot be written to
// standard output.
constexpr int kUsageError = 2;

// QGuiApplication's and QApplication's options, those that take a value first.
const QStringList kQtOptionsWithValue = {QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
                                         QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowicon"),
                                         QStringLiteral("qwindowtitle"),    QStringLiteral("session"),
                                         QStringLiteral("display"),         QStringLiteral("geometry"),
                                         QStringLiteral("style"),           QStringLiteral("stylesheet")};
// Qt's options that take no value; like those with a value, each is added hidden, so parsing
// accepts it and help does not list it.
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                              QStringLiteral("dograb")};

// Keeps the parser together with the help and version options, so that isSet is asked with the
// very objects that were added; each caller builds a fresh one.
struct Parser
{
    Parser();

    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};
};

Parser::Parser()
{
    // Qt's own options are single-dash words: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Renames the MP3 files of a folder to the song titles in their tags (GBK text), in a\n"
                       "window that shows each new name beside the old one first. Without FOLDER it opens\n"
                       "on the folder used last. Qt's own options (-platform NAME, -style NAME, ...) work too."));
    // Only -h/--help/-? and -v/--version show in the help; the Qt options below are added hidden.
    parser.addOption(help);
    parser.addOption(version);
    for (const QString &name : kQtOptionsWithValue) {
        // Naming a value makes the option take one, so "-style fusion" consumes "fusion" and does
        // not leave it behind as a FOLDER.
        QCommandLineOption option(name, QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString &name : kQtFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The work folder for this run, in place of the one used last."),
                                 QStringLiteral("[FOLDER]"));
}

// Latin-1 gives each byte a character of its own and back, so a folder named in GBK keeps its bytes
// through the parser.
QStringList asLatin1(const std::vector<std::string> &args)
{
    // The parser treats the first entry as the program's name, so the real arguments start at the
    // second.
    QStringList list{kProgram};
    for (const std::string &arg : args)
        list.append(QString::fromLatin1(arg.data(), qsizetype(arg.size())));
    return list;
}

// The first argument that names an unknown option, as typed up to any "=value".
QString unknownOption(const std::vector<std::string> &args, const QStringList &unknown)
{
    // Anything after "--" is positional, so the search for the unknown option stops there.
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        // Cuts at the first "=": "--colour=red" gives "--colour", and "-x" stays "-x".
        const std::string typed = arg.substr(0, arg.find('='));
        // The first non-dash position is the number of leading dashes: 2 for "--colour". 0 is a
        // positional argument and npos is dashes only (such as "-"); neither names an option.
        const std::size_t dashes = typed.find_first_not_of('-');
        if (dashes == 0 || dashes == std::string::npos)
            continue;
        // The parser lists names without dashes; the answer keeps the dashes as typed and shows
        // GBK bytes readably.
        if (unknown.contains(QString::fromLatin1(typed.substr(dashes))))
            return displayText(typed);
    }
    // When no argument matches, the parser's first unknown name is used, without dashes.
    return unknown.value(0);
}

// A refusal carries no folder, only the one-line problem that answerWithoutWindow prints.
CommandLine refused(const QString &problem)
{
    return {CommandLine::Action::Refuse, std::nullopt, problem};
}

// Qt's message ("Missing value after '-style'.") as a part of ours.
QString asPart(QString message)
{
    // "Missing value after '-style'." becomes "missing value after '-style'", which fits inside
    // "kelvaro: … (see kelvaro --help)".
    if (message.endsWith(u'.'))
        message.chop(1);
    if (!message.isEmpty())
        message[0] = message[0].toLower();
    return message;
}

bool write(std::FILE *stream, const QString &text)
{
    // Succeeds only when every byte is written and the flush works, so a closed or full output
    // counts as a failure.
    const QByteArray bytes = text.toLocal8Bit();
    return std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size()) &&
           std::fflush(stream) == 0;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string> &args)
{
    Parser p;
    // A failed parse is refused before help or version is looked at: unknown options are named,
    // and any other error uses the parser's text.
    if (!p.parser.parse(asLatin1(args))) {
        const QStringList unknown = p.parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refused(QStringLiteral("unknown option '%1'").arg(unknownOption(args, unknown)));
        return refused(asPart(p.parser.errorText()));
    }
    // Help wins over version when both are given, and each wins over any FOLDER.
    if (p.parser.isSet(p.help))
        return {CommandLine::Action::ShowHelp, std::nullopt, {}};
    if (p.parser.isSet(p.version))
        return {CommandLine::Action::ShowVersion, std::nullopt, {}};
    const QStringList folders = p.parser.positionalArguments();
    if (folders.size() > 1)
        return refused(QStringLiteral("only one FOLDER can be given"));
    // With no FOLDER, the default CommandLine opens the window without a folder, so the stored one
    // is used.
    if (folders.isEmpty())
        return {};
    // toLatin1 turns each character back into the byte that asLatin1 made it from.
    const std::string folder = folders.first().toLatin1().toStdString();
    // An argument given as "" is refused, not taken as the current folder.
    if (folder.empty())
        return refused(QStringLiteral("the FOLDER is empty"));
    // An absolute path stays as typed; listedFolder adds the current folder to a relative one and drops
    // its "." and ".." parts, as the folder chooser shows a folder.
    return {CommandLine::Action::OpenWindow, folder.front() == '/' ? folder : listedFolder(folder), {}};
}

QString helpText()
{
    // Help needs no parse, only the options that a fresh Parser adds.
    return Parser().parser.helpText();
}

QString versionText()
{
    return kProgram + QStringLiteral(" " KELVARO_VERSION "\n");
}

int answerWithoutWindow(const CommandLine &command)
{
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
        // Help and version go to standard output; if that write fails, the failure is told on
        // standard error and the status is 2.
        if (!write(stdout, command.action == CommandLine::Action::ShowHelp ? helpText() : versionText())) {
            write(stderr, kProgram + QStringLiteral(": cannot write to standard output\n"));
            return kUsageError;
        }
        return kSuccess;
    case CommandLine::Action::Refuse:
    // Both Refuse and OpenWindow leave the switch and end in the problem line below.
    case CommandLine::Action::OpenWindow:
        break;
    }
    // For example: "kelvaro: only one FOLDER can be given (see kelvaro --help)".
    write(stderr, QStringLiteral("%1: %2 (see %1 --help)\n").arg(kProgram, command.problem));
    return kUsageError;
}

} // namespace kelvaro::ui
