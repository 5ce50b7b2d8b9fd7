// SPDX-License-Identifier: MIT
#include "ui/info/sysinfo.h"

#include "ui/common/look.h"
#include "ui/common/messagebox.h"
#include "ui/info/registry.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <optional>
#include <string>

namespace kelvaro::ui {

namespace {

// A registry value is a command line; it is split here and never handed to a shell, so it can name a
// program and its arguments but nothing more.
bool runCommandLine(const SysInfoServices &services, const QString &commandLine)
{
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    return services.startDetached(program, arguments);
}

bool readValue(const SysInfoServices &services, const char *key, const char *value, QString &text)
{
    std::string bytes;
    const bool found = GetKeyValue(*services.registry, kHKeyLocalMachine, key, value, bytes);
    text = QString::fromStdString(bytes);
    return found;
}

// Whether the viewer the registry names started; nothing when it names none.
std::optional<bool> startFromRegistry(const SysInfoServices &services)
{
    QString path;
    if (readValue(services, R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)", "PATH", path))
        return runCommandLine(services, path);
    if (!readValue(services, R"(SOFTWARE\Microsoft\Shared Tools Location)", "MSINFO", path))
        return std::nullopt;
    const QString program = path + QStringLiteral("/MSINFO32.EXE");
    if (!services.isOrdinaryFile(program))
        return std::nullopt;
    return services.startDetached(program, {});
}

bool startFromPath(const SysInfoServices &services)
{
    for (const QString &viewer : sysInfoViewers()) {
        const QString program = services.findProgram(viewer);
        if (!program.isEmpty())
            return services.startDetached(program, {});
    }
    return false;
}

} // namespace

// Hardware and system profilers first; then KDE's information centre; then the GNOME and Xfce system
// monitors, which at least show the machine's load and resources.
QStringList sysInfoViewers()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("gnome-system-monitor"), QStringLiteral("xfce4-taskmanager")};
}

SysInfoServices desktopSysInfoServices(QWidget *parent)
{
    SysInfoServices services;
    services.registry = &systemRegistry();
    services.isOrdinaryFile = [](const QString &path) {
        const QFileInfo info(path);
        return info.isFile() && !info.isHidden();
    };
    services.findProgram = [](const QString &program) { return QStandardPaths::findExecutable(program); };
    services.startDetached = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    services.showUnavailable = [owner = QPointer<QWidget>(parent)] {
        showMessage(owner, QStringLiteral("此时系统信息不可用"), kAppTitle, MessageButtons::Ok);
    };
    return services;
}

void StartSysInfo(const SysInfoServices &services)
{
    const std::optional<bool> fromRegistry = startFromRegistry(services);
    const bool started = fromRegistry ? *fromRegistry : startFromPath(services);
    if (!started)
        services.showUnavailable();
}

} // namespace kelvaro::ui
