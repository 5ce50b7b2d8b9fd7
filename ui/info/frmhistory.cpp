// SPDX-License-Identifier: MIT
#include "ui/info/frmhistory.h"

#include "ui/common/look.h"
#include "ui/info/infotexts.h"
#include "ui/info/windowbehaviour.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimer>

namespace kelvaro::ui {

frmHistory::frmHistory(QWidget *parent)
    : InfoFrame(QStringLiteral("frmHistory"), twipsRect(7440, 4320, 90, 180), twipsRect(120, 60, 5640, 3795), parent)
{
    createEntries();
    closeOnCharacterKey(this);
    closeOnClick(this, this);
    startAnimation();
}

frmHistory::~frmHistory() = default;

void frmHistory::closeEvent(QCloseEvent *event)
{
    // The window is deleted only later; no tick may move a box in between.
    Timer1->stop();
    InfoFrame::closeEvent(event);
}

// A plain widget clips its children, so a box shows only once it has risen into the frame.
void frmHistory::createEntries()
{
    QFrame *frame = contentFrame();
    const QStringList texts = versionTexts();
    for (int i = 0; i < HistoryAnimation::kBoxCount; ++i) {
        auto *box = new QLabel(i < texts.size() ? texts[i] : QString(), frame);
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
    auto *edge = new QFrame(frame);
    edge->setFrameStyle(frame->frameStyle());
    edge->setGeometry(frame->rect());
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    edge->raise();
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
