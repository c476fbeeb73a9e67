#pragma once

#include "Flickdeck/FlickdeckDecisions.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace kv {

// The decisions that can still be undone, oldest first, at most maxUndo.
// Plain state: its owner publishes the changes.
class FlickdeckUndoHistory {
public:
    static constexpr int maxUndo = 10;

    const QList<HistoryItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    std::optional<HistoryItem> last() const;

    // Appends `item`, dropping the oldest beyond maxUndo.
    void push(HistoryItem item);
    // The newest entry of the file; true when there was one.
    bool remove(const QUuid& fileId);
    HistoryItem* find(const QUuid& fileId);
    // True when there was anything to clear.
    bool clear();

private:
    QList<HistoryItem> m_items;
};

} // namespace kv
