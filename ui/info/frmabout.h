// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_ABOUT_H
#define KELVARO_UI_INFO_ABOUT_H

#include <QWidget>

namespace kelvaro::ui {

class frmAbout : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmAbout)

public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;
};

} // namespace kelvaro::ui

#endif
