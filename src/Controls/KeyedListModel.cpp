#include "Controls/KeyedListModel.h"

namespace kv {

void KeyedListModel::setKeyRole(const QString& role)
{
    if (role == m_keyRole)
        return;
    beginResetModel();
    m_keyRole = role;
    endResetModel();
    emit keyRoleChanged();
}

QVariant KeyedListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::UserRole || !index.isValid() || index.row() >= m_rows.size())
        return {};
    return m_rows.at(index.row());
}

void KeyedListModel::setRows(const QVariantList& next)
{
    QVariantList keys;
    keys.reserve(next.size());
    for (const QVariant& row : next)
        keys << keyOf(row);

    // Rows whose key is gone, from the end so the indexes below stay valid.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!keys.contains(keyOf(m_rows.at(i)))) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then each place in the new order: keep, move up from further down, or insert.
    for (int i = 0; i < next.size(); ++i) {
        int at = -1;
        for (int j = i; j < m_rows.size(); ++j) {
            if (keyOf(m_rows.at(j)) == keys.at(i)) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        if (m_rows.at(i) != next.at(i)) {
            m_rows[i] = next.at(i);
            emit dataChanged(index(i), index(i));
        }
    }
    // Keys listed twice in `next` leave extra rows behind; drop them.
    if (m_rows.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(m_rows.size()) - 1);
        m_rows.resize(next.size());
        endRemoveRows();
    }
    emit rowsChanged();
}

} // namespace kv
