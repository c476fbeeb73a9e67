#pragma once

#include "Flickdeck/FlickdeckRules.h"

#include <QList>
#include <QUuid>
#include <QVariantMap>
#include <optional>

namespace kv {

// The cards still to be decided, front first, and how each is handed to the
// card view. Plain state: its owner publishes the changes.
class FlickdeckQueue {
public:
    const QList<FlickdeckFile>& cards() const { return m_cards; }
    int count() const { return int(m_cards.size()); }
    bool isEmpty() const { return m_cards.isEmpty(); }
    std::optional<FlickdeckFile> front() const;

    void set(QList<FlickdeckFile> cards) { m_cards = std::move(cards); }
    // Puts `file` first unless a card of its id is queued; true when it did.
    bool insertFront(const FlickdeckFile& file);
    // True when a card of that id was queued.
    bool remove(const QUuid& id);
    std::optional<FlickdeckFile> find(const QString& fileId) const;

    // The card at `index` as the card view reads it; empty past the end.
    QVariantMap cardAt(int index) const;
    qint64 remainingSize() const;

private:
    QList<FlickdeckFile> m_cards;
};

} // namespace kv
