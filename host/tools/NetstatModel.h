#pragma once

#include "host/tools/NetstatRows.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

namespace ardovan {

// The connection list's rows: an untitled icon column, then the seven text columns. A refresh
// changes rows in place, so a table of thousands of connections never rebuilds the view.
class NetstatModel : public QAbstractTableModel {
public:
    explicit NetstatModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces the rows (sorted as the last sort asked), touching only what changed.
    void setRows(QList<NetstatRow> rows);
    void clear();
    const NetstatRow& row(int r) const { return m_rows.at(r); }

    // Sorts by a column's text (the icon column has none, so it keeps the order); later
    // refreshes keep that order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }

private:
    void sortRows(QList<NetstatRow>* rows) const;

    QList<NetstatRow> m_rows;
    QIcon m_icons[4];
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace ardovan
