// SPDX-License-Identifier: MIT
#include "ui/main/togglelistview.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kelvaro::ui {

ToggleListView::ToggleListView(QWidget *parent) : QListView(parent)
{
    // In MultiSelection mode, a click toggles the clicked row and leaves the others as they are.
    setSelectionMode(QAbstractItemView::MultiSelection);
}

QItemSelectionModel::SelectionFlags ToggleListView::selectionCommand(const QModelIndex &index,
                                                                     const QEvent *event) const
{
    // A move with the button held would sweep rows into the selection, so moves change nothing; a
    // call with no event still goes to QListView.
    if (event && event->type() == QEvent::MouseMove)
        return QItemSelectionModel::NoUpdate;
    return QListView::selectionCommand(index, event);
}

void ToggleListView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // The event is ignored, so it passes on to the parent instead of selecting every row.
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

// The second click of a double click is a click too: it toggles the row back.
void ToggleListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press is rebuilt with the same positions, buttons, modifiers and device, so the base
    // class toggles the row again.
    QMouseEvent press(QEvent::MouseButtonPress, event->position(), event->scenePosition(), event->globalPosition(),
                      event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    mousePressEvent(&press);
}

} // namespace kelvaro::ui
