// SPDX-License-Identifier: MIT
#include "ui/info/frmwhy.h"

namespace kelvaro::ui {

frmWhy::frmWhy(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmWhy"));
    setAttribute(Qt::WA_DeleteOnClose);
}

frmWhy::~frmWhy() = default;

} // namespace kelvaro::ui
