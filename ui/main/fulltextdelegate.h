// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_FULLTEXTDELEGATE_H
#define KELVARO_UI_MAIN_FULLTEXTDELEGATE_H

#include <QStyledItemDelegate>

namespace kelvaro::ui {

// Rows as usual; a row whose text the view cuts short shows the whole of it in a tool tip, so a long
// name can be read before an irreversible rename, followed by the row's own tool tip (why it fails or
// would be left), which shows also when the row is not cut.
class FullTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FullTextDelegate)

public:
    explicit FullTextDelegate(QObject *parent = nullptr);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Whether the row's text is wider than the room the view gives it on screen.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index, const QAbstractItemView *view) const;
};

} // namespace kelvaro::ui

#endif
