/*
 * Keeps a bounded list with the newest decision at its end. Lookups by file id walk it backwards,
 * so the newest of several entries for one file is the one found or removed.
 */
#include "Flickdeck/FlickdeckUndoHistory.h"

namespace kv {

std::optional<HistoryItem> FlickdeckUndoHistory::last() const
{
    return m_items.isEmpty() ? std::nullopt : std::optional<HistoryItem>(m_items.last());
}

void FlickdeckUndoHistory::push(HistoryItem item)
{
    m_items.append(std::move(item));
    while (m_items.size() > maxUndo)
        m_items.removeFirst();
}

bool FlickdeckUndoHistory::remove(const QUuid& fileId)
{
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].file.id == fileId) {
            m_items.removeAt(i);
            return true;
        }
    }
    return false;
}

// The pointer aims into the list itself, so use it before the next push, remove or clear.
HistoryItem* FlickdeckUndoHistory::find(const QUuid& fileId)
{
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        if (m_items[i].file.id == fileId)
            return &m_items[i];
    return nullptr;
}

bool FlickdeckUndoHistory::clear()
{
    if (m_items.isEmpty())
        return false;
    m_items.clear();
    return true;
}

} // namespace kv
