#pragma once

#include <QAbstractListModel>
#include <QVariantList>

namespace kv {

// A list of records (QVariantMaps) for a view that is refreshed by handing it
// a whole new list: rows are matched by `keyRole`, so only rows that came,
// went or changed are touched. A view over it keeps its scroll position and
// its rows under the pointer instead of starting again from the top on every
// refresh. Delegates read a row as `modelData`, as with a plain list.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString keyRole READ keyRole WRITE setKeyRole NOTIFY keyRoleChanged)
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(int count READ rowCountProperty NOTIFY rowsChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    QString keyRole() const { return m_keyRole; }
    void setKeyRole(const QString& role);
    QVariantList rows() const { return m_rows; }
    void setRows(const QVariantList& rows);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole, "modelData"}}; }

signals:
    void keyRoleChanged();
    void rowsChanged();

private:
    int rowCountProperty() const { return int(m_rows.size()); }
    QVariant keyOf(const QVariant& row) const { return row.toMap().value(m_keyRole); }

    QString m_keyRole = QStringLiteral("id");
    QVariantList m_rows;
};

} // namespace kv
