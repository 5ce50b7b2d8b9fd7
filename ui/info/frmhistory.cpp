// SPDX-License-Identifier: MIT
#include "ui/info/frmhistory.h"

namespace kelvaro::ui {

frmHistory::frmHistory(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
}

frmHistory::~frmHistory() = default;

} // namespace kelvaro::ui
