/*
 * Passes the settings store's change signal for one key on as savedFiltersChanged, and hands
 * additions and removals to SavedFilters under that key; an empty text is dropped beforehand.
 */
#include "Controls/ListFilter.h"

#include <QMetaMethod>

namespace kv {

FilterBarViewModel::FilterBarViewModel(const QString& savedKey, QObject* parent)
    : QObject(parent)
    , m_savedKey(savedKey)
{
    connect(&Settings::shared(), Settings::changeSignal(m_savedKey), this,
            QMetaMethod::fromSignal(&FilterBarViewModel::savedFiltersChanged));
}

void FilterBarViewModel::addFilter(const QString& text)
{
    if (!text.isEmpty())
        SavedFilters::add(m_savedKey, text);
}

void FilterBarViewModel::removeFilter(const QString& text) { SavedFilters::remove(m_savedKey, text); }

} // namespace kv
