// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_WHY_H
#define KELVARO_UI_INFO_WHY_H

#include <QWidget>

namespace kelvaro::ui {

class frmWhy : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmWhy)

public:
    explicit frmWhy(QWidget *parent = nullptr);
    ~frmWhy() override;
};

} // namespace kelvaro::ui

#endif
