// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_MAIN_DIRLISTMODEL_H
#define KELVARO_UI_MAIN_DIRLISTMODEL_H

#include "ui/main/chooserrules.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

namespace kelvaro::ui {

// The rows of the directory list: the folders down to the current one, then its subfolders.
class DirListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirListModel)

public:
    enum Role {
        LevelRole = Qt::UserRole, // indentation steps of the row
        PathRole,                 // absolute path of the row's folder, exact bytes (QByteArray)
    };

    explicit DirListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void setRows(QList<DirRow> rows);

private:
    QList<DirRow> m_rows;
    QIcon m_open;
    QIcon m_closed;
};

// Indents each row of the directory list by its level.
class DirListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirListDelegate)

public:
    explicit DirListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static int indent(const QModelIndex &index);
};

} // namespace kelvaro::ui

#endif
