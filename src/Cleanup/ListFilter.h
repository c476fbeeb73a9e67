#pragma once

#include "Platform/SavedFilters.h"
#include "Platform/Settings.h"

#include <QMetaMethod>
#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace kv {

// The filter bar of a list screen (System Junk, Big Files, Duplicates): the
// name filter with its switches, held in the screen's own filter record
// (`Filter`, whose fields the screen's list functions read), and the filter
// texts the screen saves under its own settings key.
template <typename Filter>
class ListFilter {
public:
    // `changed` runs after each change of the filter (the screen tells its
    // view and builds its rows again).
    ListFilter(const QString& savedKey, std::function<void()> changed, Filter initial = {})
        : m_savedKey(savedKey)
        , m_changed(std::move(changed))
        , m_value(std::move(initial))
    {
    }

    const Filter& value() const { return m_value; }

    // Sets one field, `set(&BigFileFilter::exclude, true)`; a value the
    // field already holds changes nothing.
    template <typename T>
    void set(T Filter::*field, const T& v)
    {
        if (m_value.*field == v)
            return;
        m_value.*field = v;
        m_changed();
    }

    // The saved texts, in the order they were saved.
    QStringList saved() const { return SavedFilters::read(m_savedKey); }
    // Saves `text` unless it is empty or saved already.
    void save(const QString& text) const
    {
        if (!text.isEmpty())
            SavedFilters::add(m_savedKey, text);
    }
    void forget(const QString& text) const { SavedFilters::remove(m_savedKey, text); }

    // Emits `signal` of `screen` whenever the saved texts change, wherever
    // they were written.
    template <typename Screen>
    void announceSavedChanges(Screen* screen, void (Screen::*signal)()) const
    {
        QObject::connect(&Settings::shared(), Settings::changeSignal(m_savedKey), screen, QMetaMethod::fromSignal(signal));
    }

private:
    QString m_savedKey;
    std::function<void()> m_changed;
    Filter m_value;
};

// The order menu beside the filter bar: its labels, each order's raw value
// in the order of `all`, and the place of `order` among them.
template <typename Order, std::size_t N>
QStringList orderLabels(const std::array<Order, N>& all)
{
    QStringList out;
    for (Order o : all)
        out << rawValue(o);
    return out;
}

template <typename Order, std::size_t N>
int orderIndex(const std::array<Order, N>& all, Order order)
{
    return int(std::find(all.begin(), all.end(), order) - all.begin());
}

} // namespace kv
