// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_INFOFRAME_H
#define KELVARO_UI_INFO_INFOFRAME_H

#include <QFrame>
#include <QRect>
#include <QString>

class QPushButton;

namespace kelvaro::ui {

// The frame of the Help menu's text windows: no title bar, a raised edge round a client area of one size,
// centred on the screen, deleted when closed. The client area holds a sunken box for the content and a
// button beyond its edge that is never seen and holds the focus, so no key reaches the content first.
// A subclass fills the box and then calls closeOnCharacterKey(this), which covers the widgets present.
class InfoFrame : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoFrame)

public:
    ~InfoFrame() override;

protected:
    // `focusPlace` and `boxPlace` lie in the client area.
    InfoFrame(const QString &name, const QRect &focusPlace, const QRect &boxPlace, QWidget *parent);

    QFrame *contentFrame() const { return Frame1; }

private:
    QPushButton *Command1 = nullptr;
    QFrame *Frame1 = nullptr;
};

} // namespace kelvaro::ui

#endif
