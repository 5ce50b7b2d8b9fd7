// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_ROWSMODEL_H
#define KELVARO_UI_MAIN_ROWSMODEL_H

#include <QAbstractListModel>
#include <QStringList>

namespace kelvaro::ui {

// The texts one list of the file table shows. The window hands them over after each pass.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowsModel)

public:
    explicit RowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A new table: views drop their selection and start from the top.
    void setRows(QStringList rows);
    // New texts for the same rows: views keep their selection and scroll position. A different number
    // of rows is a new table, as setRows.
    void updateRows(QStringList rows);
    const QStringList &rows() const { return m_rows; }

private:
    QStringList m_rows;
};

} // namespace kelvaro::ui

#endif
