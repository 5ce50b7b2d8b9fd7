// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_ROWSMODEL_H
#define KELVARO_UI_MAIN_ROWSMODEL_H

#include "engine/folderencoding.h"
#include "engine/session.h"

#include <QAbstractListModel>
#include <QStringList>
#include <string>
#include <vector>

namespace kelvaro::ui {

// One list of the file table: the names of its rows in exact bytes, shown by the display rule, and for
// List2 why a row fails or would be left, as its tool tip. The window hands both over after each pass.
class RowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RowsModel)

public:
    explicit RowsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A new table: views drop their selection and start from the top. `facts`, when given, says what the
    // pass expects of each row, and `notes` what each row says of the code page its tags were read in, for
    // the tool tips.
    void setRows(const std::vector<std::string> &names, const std::vector<engine::RowFact> &facts = {},
                 const std::vector<engine::ReadingNote> &notes = {});
    // New names for the same rows: views keep their selection and scroll position. A preview mostly
    // repeats its rows, so a row whose bytes did not change keeps its text. A different number of rows is
    // a new table, as setRows.
    void updateRows(const std::vector<std::string> &names, const std::vector<engine::RowFact> &facts = {},
                    const std::vector<engine::ReadingNote> &notes = {});

private:
    void setReasons(const std::vector<engine::RowFact> &facts, const std::vector<engine::ReadingNote> &notes);

    std::vector<std::string> m_names;
    QStringList m_texts;
    QStringList m_reasons; // empty, or one per row
};

} // namespace kelvaro::ui

#endif
