// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_SYSINFO_H
#define KELVARO_UI_INFO_SYSINFO_H

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kelvaro::ui {

class Registry;

// What starting the system-information viewer needs from the desktop; tests supply their own.
struct SysInfoServices
{
    Registry *registry = nullptr;
    // True for an ordinary file: not a folder, not hidden.
    std::function<bool(const QString &path)> isOrdinaryFile;
    // The full path of `program` found on the PATH, or empty.
    std::function<QString(const QString &program)> findProgram;
    // Starts `program` with `arguments` without a shell and without waiting; false when it cannot start.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;
    // Tells the user that no viewer could be started.
    std::function<void()> showUnavailable;
};

// The desktop viewers tried, in this order, when the registry names none: hardinfo2, hardinfo, kinfocenter,
// gnome-system-monitor, xfce4-taskmanager.
QStringList sysInfoViewers();

// The real services; the message box is owned by `parent`.
SysInfoServices desktopSysInfoServices(QWidget *parent);

// Starts the viewer the registry names, else the first viewer found on the PATH; when there is none or it
// does not start, shows the "unavailable" message instead.
void StartSysInfo(const SysInfoServices &services);

} // namespace kelvaro::ui

#endif
