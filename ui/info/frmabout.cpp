// SPDX-License-Identifier: MIT
#include "ui/info/frmabout.h"

namespace kelvaro::ui {

frmAbout::frmAbout(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
}

frmAbout::~frmAbout() = default;

} // namespace kelvaro::ui
