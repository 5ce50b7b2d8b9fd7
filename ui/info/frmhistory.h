// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_HISTORY_H
#define KELVARO_UI_INFO_HISTORY_H

#include <QWidget>

namespace kelvaro::ui {

class frmHistory : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmHistory)

public:
    explicit frmHistory(QWidget *parent = nullptr);
    ~frmHistory() override;
};

} // namespace kelvaro::ui

#endif
