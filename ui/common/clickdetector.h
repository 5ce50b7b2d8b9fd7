// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_COMMON_CLICKDETECTOR_H
#define KELVARO_UI_COMMON_CLICKDETECTOR_H

#include <QObject>

class QEvent;
class QWidget;

namespace kelvaro::ui {

// Reports a click on a widget that has no click of its own (a label, a picture, a frame): the left button
// pressed over it and released over it. A press dragged off and released elsewhere is none; the second
// press of a double click starts a click as well. Clicks that the widget's children leave unhandled
// count too. It watches through an event filter, so the widget stays of its own class.
class ClickDetector : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClickDetector)

public:
    // Watches `target`, which owns the detector.
    explicit ClickDetector(QWidget *target);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_target = nullptr;
    bool m_pressed = false;
};

} // namespace kelvaro::ui

#endif
