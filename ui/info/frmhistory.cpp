// SPDX-License-Identifier: MIT
#include "ui/info/frmhistory.h"

#include "ui/common/look.h"
#include "ui/info/infotexts.h"
#include "ui/info/windowbehaviour.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace kelvaro::ui {

frmHistory::frmHistory(QWidget *parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The raised edge stands in for the dialog border that a window without a title bar keeps.
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setFixedSize(QSize(twips(5910), twips(3915)) + QSize(2 * frameWidth(), 2 * frameWidth()));
    createControls();
    closeOnCharacterKey(this);
    closeOnClick(this, this);
    centerOnScreen(this);
    startAnimation();
}

frmHistory::~frmHistory() = default;

void frmHistory::closeEvent(QCloseEvent *event)
{
    // The window is deleted only later; no tick may move a box in between.
    Timer1->stop();
    QFrame::closeEvent(event);
}

void frmHistory::createControls()
{
    auto *client = new QWidget(this);
    client->setGeometry(contentsRect());

    // Never seen: it lies beyond the client area and only holds the focus.
    Command1 = new QPushButton(QStringLiteral("Command1"), client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(7440, 4320, 90, 180));

    // A plain widget clips its children, so a box shows only once it has risen into the frame.
    Frame1 = new QFrame(client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Frame1->setGeometry(twipsRect(120, 60, 5640, 3795));

    const QStringList texts = versionTexts();
    for (int i = 0; i < HistoryAnimation::kBoxCount; ++i) {
        auto *box = new QLabel(i < texts.size() ? texts[i] : QString(), Frame1);
        box->setObjectName(QStringLiteral("Txt(%1)").arg(i));
        box->setWordWrap(true);
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Two lines of the Song font fill the box from edge to edge.
        box->setMargin(0);
        box->setFont(songFont(10.5));

        box->setCursor(Qt::ArrowCursor);
        box->setAutoFillBackground(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Inactive, QPalette::Window));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        box->setPalette(palette);
        Txt[i] = box;
        placeBox(i);
        fitLines(box);
    }
    // The frame's edge is drawn again above the boxes, so a rising box passes behind it.
    auto *edge = new QFrame(Frame1);
    edge->setFrameStyle(Frame1->frameStyle());
    edge->setGeometry(Frame1->rect());
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    edge->raise();
    Command1->setFocus();
}

void frmHistory::startAnimation()
{
    m_animation = HistoryAnimation();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30);
    connect(Timer1, &QTimer::timeout, this, &frmHistory::moveEntry);
    Timer1->start();
}

void frmHistory::moveEntry()
{
    const int index = m_animation.tick();
    if (index >= 0) {
        placeBox(index);
        Txt[index]->repaint();
    }
    if (!m_animation.enabled)
        Timer1->stop();
}

void frmHistory::placeBox(int index)
{
    Txt[index]->setGeometry(twipsRect(240, m_animation.tops[index], 5175, 495));
}

} // namespace kelvaro::ui
