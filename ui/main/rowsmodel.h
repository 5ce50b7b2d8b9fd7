// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_ROWSMODEL_H
#define KELVARO_UI_MAIN_ROWSMODEL_H

#include <QAbstractListModel>
#include <QStringList>
#include <string>
#include <vector>

namespace kelvaro::ui {

// One list of the file table: the names of its rows in exact bytes, shown by the display rule. The window
// hands the rows over after each pass.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowsModel)

public:
    explicit RowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A new table: views drop their selection and start from the top.
    void setRows(const std::vector<std::string> &names);
    // New names for the same rows: views keep their selection and scroll position. A preview mostly
    // repeats its rows, so a row whose bytes did not change keeps its text. A different number of rows is
    // a new table, as setRows.
    void updateRows(const std::vector<std::string> &names);

private:
    std::vector<std::string> m_names;
    QStringList m_texts;
};

} // namespace kelvaro::ui

#endif
