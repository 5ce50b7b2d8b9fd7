// SPDX-License-Identifier: MIT
#include "ui/main/dirlistmodel.h"

#include "ui/common/pictures.h"
#include "ui/main/displaytext.h"

#include <QPixmap>

namespace kelvaro::ui {

namespace {

// Pixels per level: a row at level 3 is drawn 30 pixels in.
constexpr int kIndentStep = 10;

} // namespace

DirListModel::DirListModel(QObject *parent)
    : QAbstractListModel(parent), m_open(folderPicture(true)), m_closed(folderPicture(false))
{
}

int DirListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DirListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end, left by a stale index, gives an empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const DirRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::ToolTipRole:
        // The whole path, readable and shown as plain text even when it looks like markup.
        return plainToolTip(displayText(row.path));
    case PathRole:
        return QByteArray::fromStdString(row.path);
    case Qt::DecorationRole:
        // The open folder picture marks the current folder and every folder above it.
        return row.open ? m_open : m_closed;
    case LevelRole:
        return row.level;
    default:
        return {};
    }
}

void DirListModel::setRows(QList<DirRow> rows)
{
    // A full reset, since a new current folder replaces every row.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

DirListDelegate::DirListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void DirListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem indented(option);
    // Only the left edge moves, so the icon and the name shift together.
    indented.rect.adjust(indent(index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
}

QSize DirListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Widens the hint by the same indent that paint adds.
    return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
}

int DirListDelegate::indent(const QModelIndex &index)
{
    return index.data(DirListModel::LevelRole).toInt() * kIndentStep;
}

} // namespace kelvaro::ui
