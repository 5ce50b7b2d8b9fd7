// SPDX-License-Identifier: MIT
#include "ui/main/rowsmodel.h"

#include "ui/main/displaytext.h"

namespace kelvaro::ui {

RowsModel::RowsModel(QObject *parent) : QAbstractListModel(parent) {}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_texts.size())
        return {};
    return m_texts[index.row()];
}

void RowsModel::setRows(const std::vector<std::string> &names)
{
    beginResetModel();
    m_names = names;
    m_texts.clear();
    m_texts.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        m_texts.append(displayText(name));
    endResetModel();
}

void RowsModel::updateRows(const std::vector<std::string> &names)
{
    if (names.size() != m_names.size() || names.empty()) {
        setRows(names);
        return;
    }
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row] != m_names[row]) {
            m_names[row] = names[row];
            m_texts[qsizetype(row)] = displayText(names[row]);
        }
    }
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole});
}

} // namespace kelvaro::ui
