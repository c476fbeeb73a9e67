#pragma once

#include "Platform/SavedFilters.h"
#include "Platform/Settings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace kv {

// A filter record's fields, set one at a time, with `changed` run after
// each change (the screen tells its view and builds its rows again).
template <typename Filter>
class ListFilter {
public:
    ListFilter(std::function<void()> changed, Filter initial = {})
        : m_changed(std::move(changed))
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

private:
    std::function<void()> m_changed;
    Filter m_value;
};

// The filter bar that the list screens (System Junk, Big Files, Duplicates)
// share, as their view models publish it: the name filter with its switch,
// and the filter texts the screen saves under its own settings key. A screen
// derives from it, keeps its own filter record in a ListFilter (its list
// functions read that record) and binds it here once.
class FilterBarViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterChanged)
    Q_PROPERTY(bool isExcludeFilter READ isExcludeFilter WRITE setIsExcludeFilter NOTIFY filterChanged)
    Q_PROPERTY(QStringList savedFilters READ savedFilters NOTIFY savedFiltersChanged)
public:
    QString filterText() const { return m_text(); }
    void setFilterText(const QString& text) { m_setText(text); }
    bool isExcludeFilter() const { return m_exclude(); }
    void setIsExcludeFilter(bool on) { m_setExclude(on); }

    // The saved texts, in the order they were saved.
    QStringList savedFilters() const { return SavedFilters::read(m_savedKey); }
    // Saves `text` unless it is empty or saved already.
    Q_INVOKABLE void addFilter(const QString& text);
    Q_INVOKABLE void removeFilter(const QString& text);

signals:
    void filterChanged();
    // The saved texts changed, wherever they were written.
    void savedFiltersChanged();

protected:
    FilterBarViewModel(const QString& savedKey, QObject* parent);

    // `filter` is a member of the screen, so it lives as long as this.
    template <typename Filter>
    void bindFilter(ListFilter<Filter>& filter)
    {
        m_text = [&filter] { return filter.value().text; };
        m_setText = [&filter](const QString& text) { filter.set(&Filter::text, text); };
        m_exclude = [&filter] { return filter.value().exclude; };
        m_setExclude = [&filter](bool on) { filter.set(&Filter::exclude, on); };
    }

private:
    QString m_savedKey;
    std::function<QString()> m_text;
    std::function<void(const QString&)> m_setText;
    std::function<bool()> m_exclude;
    std::function<void(bool)> m_setExclude;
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
