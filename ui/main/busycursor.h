// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_BUSYCURSOR_H
#define KELVARO_UI_MAIN_BUSYCURSOR_H

#include <QCursor>
#include <QGuiApplication>

namespace kelvaro::ui {

// Shows `shape` over every window of the tool while it lives; guards nest.
class OverrideCursor
{
    Q_DISABLE_COPY_MOVE(OverrideCursor)

public:
    explicit OverrideCursor(Qt::CursorShape shape) { QGuiApplication::setOverrideCursor(QCursor(shape)); }
    ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// While a pass keeps the window busy.
class BusyCursor : public OverrideCursor
{
public:
    BusyCursor() : OverrideCursor(Qt::WaitCursor) {}
};

} // namespace kelvaro::ui

#endif
