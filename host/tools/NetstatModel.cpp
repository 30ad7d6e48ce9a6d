/*
 * Table model of the connection list: column 0 carries only a state icon, and columns 1 to 7 show
 * a NetstatRow's texts. setRows sorts new rows by the remembered column, then overwrites only rows
 * that differ, signalling each run of changes. After that it inserts or removes the tail. sortBy
 * stores the column and order and reapplies them through setRows.
 */
#include "host/tools/NetstatModel.h"

#include "host/tools/ToolPictures.h"

#include <algorithm>

namespace ardovan {

NetstatModel::NetstatModel(QObject* parent) : QAbstractTableModel(parent) {
    // Built once for images 1 to 4; data() picks one by the row's icon minus one.
    for (int i = 0; i < 4; ++i)
        m_icons[i] = QIcon(ToolPictures::connectionPicture(i + 1, 16));
}

int NetstatModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int NetstatModel::columnCount(const QModelIndex& parent) const {
    // One more than the text columns, for the icon column at 0.
    return parent.isValid() ? 0 : NetstatRow::ColumnCount + 1;
}

QVariant NetstatModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const NetstatRow& r = m_rows.at(index.row());
    if (index.column() == 0)
        return role == Qt::DecorationRole && r.icon >= 1 && r.icon <= 4
                   ? QVariant(m_icons[r.icon - 1])
                   : QVariant();
    if (role == Qt::DisplayRole)
        return r.text[size_t(index.column() - 1)];
    return {};
}

QVariant NetstatModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"",
                                         "Local IP Address",
                                         "Local Port",
                                         "Remote IP Address",
                                         "Remote Port",
                                         "State (dec)",
                                         "State Description",
                                         "Known services"};
    return section >= 0 && section <= NetstatRow::ColumnCount ? QString::fromLatin1(titles[section])
                                                              : QVariant();
}

void NetstatModel::sortRows(QList<NetstatRow>* rows) const {
    // Column 0 and the initial -1 keep the order the rows arrived in.
    if (m_sortColumn < 1 || m_sortColumn > NetstatRow::ColumnCount)
        return;
    const size_t c = size_t(m_sortColumn - 1);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Stable, so rows with equal text keep their relative order. Comparison is case-insensitive
    // text, so ports sort as strings: "100" before "20".
    std::stable_sort(
        rows->begin(), rows->end(), [c, descending](const NetstatRow& a, const NetstatRow& b) {
            const int cmp = QString::compare(a.text[c], b.text[c], Qt::CaseInsensitive);
            return descending ? cmp > 0 : cmp < 0;
        });
}

void NetstatModel::setRows(QList<NetstatRow> rows) {
    sortRows(&rows);
    const int common = int(std::min(rows.size(), m_rows.size()));
    // One signal per run of changed rows: a view works out the area of a signal's whole range,
    // which for one wide range costs more than the runs together.
    int first = -1;
    // Runs one step past common, so that a run of changes ending at the last common row is still
    // signalled when i equals common.
    for (int i = 0; i <= common; ++i) {
        const bool changed = i < common && !(m_rows.at(i) == rows.at(i));
        if (changed) {
            m_rows[i] = std::move(rows[i]);
            if (first < 0)
                first = i;
        } else if (first >= 0) {
            Q_EMIT dataChanged(index(first, 0), index(i - 1, NetstatRow::ColumnCount));
            first = -1;
        }
    }
    // The remainder past the common length is appended or dropped; with common 0 this is a full
    // insert or removal.
    if (rows.size() > m_rows.size()) {
        beginInsertRows({}, common, int(rows.size()) - 1);
        for (qsizetype i = common; i < rows.size(); ++i)
            m_rows.append(std::move(rows[i]));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, common, int(m_rows.size()) - 1);
        m_rows.resize(common);
        endRemoveRows();
    }
}

void NetstatModel::clear() {
    if (m_rows.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
}

void NetstatModel::sortBy(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    // Sorts a copy. setRows then signals only the positions whose content changed.
    QList<NetstatRow> rows = m_rows;
    sortRows(&rows);
    setRows(std::move(rows));
}

} // namespace ardovan
