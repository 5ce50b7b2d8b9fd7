// SPDX-License-Identifier: MIT
#include "ui/main/rowsmodel.h"

#include "engine/gbk.h"

namespace kelvaro::ui {

RowsModel::RowsModel(const std::vector<std::string> &rows, QObject *parent) : QAbstractListModel(parent), m_rows(rows)
{
}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // File names need not be UTF-8; show the bytes that are not as replacement characters.
    return QString::fromStdString(engine::toValidUtf8(m_rows[std::size_t(index.row())]));
}

void RowsModel::beginRefresh()
{
    beginResetModel();
}

void RowsModel::endRefresh()
{
    endResetModel();
}

RowsRefresh::RowsRefresh(std::initializer_list<RowsModel *> models) : m_models(models)
{
    for (RowsModel *model : m_models)
        model->beginRefresh();
}

RowsRefresh::~RowsRefresh()
{
    for (RowsModel *model : m_models)
        model->endRefresh();
}

} // namespace kelvaro::ui
