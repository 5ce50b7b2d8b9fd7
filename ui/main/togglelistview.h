// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_TOGGLELISTVIEW_H
#define KELVARO_UI_MAIN_TOGGLELISTVIEW_H

#include <QListView>

namespace kelvaro::ui {

// A list of simple multiple selection: every click and the space bar toggle exactly one row. Dragging,
// select-all and shifted clicks never select a range.
class ToggleListView : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToggleListView)

public:
    explicit ToggleListView(QWidget *parent = nullptr);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace kelvaro::ui

#endif
