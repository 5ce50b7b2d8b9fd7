// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_FRMHISTORY_H
#define KELVARO_UI_INFO_FRMHISTORY_H

#include "ui/info/historyanimation.h"
#include "ui/info/infoframe.h"

#include <array>

class QCloseEvent;
class QLabel;
class QTimer;

namespace kelvaro::ui {

// The version history: the entries rise one after the other into place. No title bar: any key that types
// a character, or any click in it, closes it, also while the entries are moving.
class frmHistory : public InfoFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmHistory)

public:
    explicit frmHistory(QWidget *parent = nullptr);
    ~frmHistory() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createEntries();
    void startAnimation();
    void moveEntry();
    void placeBox(int index);

    std::array<QLabel *, HistoryAnimation::kBoxCount> Txt{};
    QTimer *Timer1 = nullptr;
    HistoryAnimation m_animation;
};

} // namespace kelvaro::ui

#endif
