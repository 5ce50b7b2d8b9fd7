// SPDX-License-Identifier: MIT
#include "ui/main/rowsmodel.h"

#include <utility>

namespace kelvaro::ui {

RowsModel::RowsModel(QObject *parent) : QAbstractListModel(parent) {}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows[index.row()];
}

void RowsModel::setRows(QStringList rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RowsModel::updateRows(QStringList rows)
{
    if (rows.size() != m_rows.size() || rows.isEmpty()) {
        setRows(std::move(rows));
        return;
    }
    m_rows = std::move(rows);
    emit dataChanged(index(0), index(int(m_rows.size()) - 1), {Qt::DisplayRole});
}

} // namespace kelvaro::ui
