#pragma once

#include "Files/ListedItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace kv {

// The list model of a screen whose rows are files or folders found by a
// scan (System Junk, Big Files): the rows in the order shown, each known by
// its `id`. Subclasses give the roles and decide how a new list lands.
template <typename Row>
class ItemRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }

protected:
    const Row* rowAt(const QModelIndex& index) const
    {
        return index.isValid() && index.row() < m_rows.size() ? &m_rows.at(index.row()) : nullptr;
    }
    // The same items in the same order: the rows can be updated in place.
    bool sameItems(const QList<Row>& rows) const
    {
        return rows.size() == m_rows.size() &&
               std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const Row& a, const Row& b) { return a.id == b.id; });
    }
    void changedAll(const QList<int>& roles = {})
    {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
    }
    void resetRows(const QList<Row>& rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

    QList<Row> m_rows;
};

// The titles of a row's menu on those screens. The menu acts on the whole
// selection while its row is selected with others: `together` is then the
// number of items it acts on, 0 while it acts on its own row.
namespace RowMenu {
QString moveTitle(int together);
// `backedUp`: the row's item was dragged out to a drop that took it.
QString trashTitle(int together, bool backedUp);
} // namespace RowMenu

// "Move to Folder..." as those screens do it: the items wait while the
// screen asks for the folder, then move one after another on a worker, each
// outcome landing on the screen's thread as soon as it is known; once any
// item left, the disk usage figures are told to follow.
class FolderMove {
public:
    struct Item {
        QUuid id;
        QString name;
        ListedItem listed;   // what moves: the entry the scan listed
    };

    template <typename Row>
    void hold(const QList<Row>& rows)
    {
        m_items.clear();
        for (const Row& r : rows)
            m_items << Item{r.id, r.name, r.listed.isKnown() ? r.listed : ListedItem::capture(r.path)};
    }
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }

    // "Choose a destination folder for <n> item(s)".
    static QString panelMessage(int count);

    // `error` is empty when the item moved, else says why it stayed.
    using Landed = std::function<void(const QUuid& id, bool moved, const QString& error)>;
    // Moves the held items into `folder` (never over an item of the same
    // name; an item no longer the one listed stays, refused) and lets go of
    // them; `landed` runs on `context`'s thread, once per item, unless
    // `context` is gone. Nothing happens without a folder or items.
    void moveTo(const QString& folder, QObject* context, Landed landed);

private:
    QList<Item> m_items;
};

} // namespace kv
