// SPDX-License-Identifier: MIT
#include "ui/main/rowsmodel.h"

#include "ui/main/displaytext.h"
#include "ui/main/rowreason.h"

#include <algorithm>

namespace kelvaro::ui {

// Nothing to set up: the lists stay empty, and rowCount is 0, until setRows or updateRows hands
// over a table.
RowsModel::RowsModel(QObject *parent) : QAbstractListModel(parent) {}

int RowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent never has children, and the top level has one row per
    // display text.
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant RowsModel::data(const QModelIndex &index, int role) const
{
    // The bound is m_texts, the same list rowCount uses, so an index left over from a larger table
    // gives nothing.
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_texts[index.row()];
    // m_reasons can be shorter than m_texts, or empty when no facts were given, so the row is
    // checked against its size; an empty reason returns no value, and the view then shows no tool
    // tip.
    if (role == Qt::ToolTipRole && index.row() < m_reasons.size() && !m_reasons[index.row()].isEmpty())
        return m_reasons[index.row()];
    return {};
}

void RowsModel::setRows(const std::vector<std::string> &names, const std::vector<engine::RowFact> &facts,
                        const std::vector<engine::ReadingNote> &notes)
{
    beginResetModel();
    m_names = names;
    m_texts.clear();
    m_texts.reserve(qsizetype(names.size()));
    for (const std::string &name : names)
        m_texts.append(displayText(name));
    setReasons(facts, notes);
    endResetModel();
}

void RowsModel::updateRows(const std::vector<std::string> &names, const std::vector<engine::RowFact> &facts,
                           const std::vector<engine::ReadingNote> &notes)
{
    // A new row count or an empty list goes through the reset; otherwise the single dataChanged
    // below spans rows 0 to rowCount() - 1.
    if (names.size() != m_names.size() || names.empty()) {
        setRows(names, facts, notes);
        return;
    }
    for (std::size_t row = 0; row < names.size(); ++row) {
        // Only rows whose bytes changed run displayText again.
        if (names[row] != m_names[row]) {
            m_names[row] = names[row];
            m_texts[qsizetype(row)] = displayText(names[row]);
        }
    }
    setReasons(facts, notes);
    // Reasons may change on any row even where the names did not, so the whole range is announced.
    emit dataChanged(index(0), index(rowCount() - 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

void RowsModel::setReasons(const std::vector<engine::RowFact> &facts, const std::vector<engine::ReadingNote> &notes)
{
    m_reasons.clear();
    // Reasons only cover rows that have both a fact and a name: 5 names with the default empty
    // facts give no reasons. A missing note counts as None.
    const std::size_t rows = std::min(facts.size(), m_names.size());
    m_reasons.reserve(qsizetype(rows));
    for (std::size_t row = 0; row < rows; ++row)
        m_reasons.append(rowReason(facts[row], row < notes.size() ? notes[row] : engine::ReadingNote::None));
}

} // namespace kelvaro::ui
