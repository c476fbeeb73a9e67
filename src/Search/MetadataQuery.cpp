/*
 * Carries one query from start to delivery. startQuery() resets the state, makes a cancel flag and
 * schedules the gathering, whose results come back through deliver(). stopQuery() and the
 * destructor raise the flag, which is held by shared pointer so that a holder of a copy can still
 * read it once the query is gone.
 */
#include "Search/MetadataQuery.h"

#include "Search/TextCache.h"

#include "Search/MetadataGathering.h"

namespace kv {

MetadataQuery::Services MetadataQuery::Services::shared() { return Services{&TextCache::shared()}; }

MetadataQuery::MetadataQuery(QObject* parent) : MetadataQuery(Services::shared(), parent) {}

MetadataQuery::MetadataQuery(const Services& services, QObject* parent) : QObject(parent), m_services(services) {}

MetadataQuery::~MetadataQuery()
{
    if (m_cancel)
        *m_cancel = true;
}

bool MetadataQuery::startQuery()
{
    // m_started is not cleared again, so a query runs once, even after stopQuery().
    if (m_started || !m_predicate.isValid() || m_scopes.isEmpty())
        return false;
    m_started = true;
    m_gathering = true;
    m_stopped = false;
    ++m_generation;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_results.clear();
    m_stats = {};
    scheduleMetadataGathering(this);
    return true;
}

void MetadataQuery::stopQuery()
{
    if (m_cancel)
        *m_cancel = true;
    m_stopped = true;
    m_gathering = false;
}

void MetadataQuery::deliver(quint64 generation, QList<MetadataItem> results, MetadataGatherStats stats)
{
    if (generation != m_generation || m_stopped)
        return;
    // The state is settled before the signal, so a slot sees the results and isGathering() false.
    m_results = std::move(results);
    m_stats = std::move(stats);
    m_gathering = false;
    emit didFinishGathering();
}

} // namespace kv
