// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_CLICKLABEL_H
#define KELVARO_UI_MAIN_CLICKLABEL_H

#include <QLabel>

namespace kelvaro::ui {

// A label that reports a click: a left-button press and release both inside it.
class ClickLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickLabel)

public:
    explicit ClickLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace kelvaro::ui

#endif
