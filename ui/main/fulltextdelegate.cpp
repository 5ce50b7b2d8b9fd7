// SPDX-License-Identifier: MIT
#include "ui/main/fulltextdelegate.h"

#include "ui/main/chooserrules.h"
#include "ui/main/rowreason.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

namespace kelvaro::ui {

FullTextDelegate::FullTextDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

// Only a tool tip for a valid index is handled here; every other help event, and a tool tip over
// no row, goes to the base delegate.
bool FullTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The tip is built from the row's displayed text, whether the view cuts that text short, and
    // the row's own ToolTipRole text.
    const QString tip =
        rowToolTip(index.data().toString(), isCut(option, index, view), index.data(Qt::ToolTipRole).toString());
    // An empty tip hides any tip still showing from another row, so an old tip does not linger
    // over a row that has nothing to say.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // The tip is tied to the visible part of the row, so it goes away once the pointer leaves the
    // row and the next row is asked anew.
    const QRect row = view->visualRect(index);
    QToolTip::showText(event->globalPos(), plainToolTip(tip), view->viewport(),
                       row.intersected(view->viewport()->rect()));
    return true;
}

bool FullTextDelegate::isCut(const QStyleOptionViewItem &option, const QModelIndex &index,
                             const QAbstractItemView *view) const
{
    // A copy of the option is filled from the index so that its text and font metrics match what
    // painting would draw.
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QStyle *style = view ? view->style() : QApplication::style();
    // The text's room is clipped to the viewport, so a row scrolled partly out of sight counts as
    // cut.
    QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    if (view)
        room &= view->viewport()->rect();
    // The style keeps this margin on either side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Example: with a margin of 3 (2 + 1), a room 185 pixels wide leaves 179 for the text, so a
    // text 180 pixels wide is cut.
    return item.fontMetrics.horizontalAdvance(item.text) > room.width() - 2 * margin;
}

} // namespace kelvaro::ui
