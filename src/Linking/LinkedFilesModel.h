#pragma once

#include "Linking/LinkedFile.h"

#include <QAbstractListModel>

namespace kv {

// The registry's links as a list model, in registry order. Health is read
// afresh whenever a view asks for it.
class LinkedFilesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        LinkIdRole = Qt::UserRole + 1,
        OriginalPathRole,
        DestinationPathRole,
        FileNameRole,
        FileSizeRole,
        MediaTypeRole,
        DateLinkedRole,
        IsHealthyRole,
    };
    explicit LinkedFilesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(const QList<LinkedFile>& rows);
    const QList<LinkedFile>& rows() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<LinkedFile> m_rows;
};

} // namespace kv
