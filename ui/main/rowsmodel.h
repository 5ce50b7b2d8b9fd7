// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_ROWSMODEL_H
#define KELVARO_UI_MAIN_ROWSMODEL_H

#include <QAbstractListModel>
#include <string>
#include <vector>

namespace kelvaro::ui {

// One list of the engine's file table as seen by a view. The rows stay owned by the engine; text is
// converted only for the rows a view asks for, so a large folder costs nothing until it is painted.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowsModel)

public:
    explicit RowsModel(const std::vector<std::string> &rows, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The engine rewrites the rows only between these two calls.
    void beginRefresh();
    void endRefresh();

private:
    const std::vector<std::string> &m_rows;
};

// Keeps the given models in their refresh state for the lifetime of the guard.
class RowsRefresh
{
    Q_DISABLE_COPY_MOVE(RowsRefresh)

public:
    explicit RowsRefresh(std::initializer_list<RowsModel *> models);
    ~RowsRefresh();

private:
    std::vector<RowsModel *> m_models;
};

} // namespace kelvaro::ui

#endif
