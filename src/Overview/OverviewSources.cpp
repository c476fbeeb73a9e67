#include "Overview/OverviewSources.h"

namespace kv {

OverviewSources& OverviewSources::shared()
{
    static OverviewSources instance;
    return instance;
}

QString OverviewSources::startupDisk() const
{
    if (m_startupDisk)
        return m_startupDisk();
    const QList<VolumeInfo> volumes = DiskService::fetchMountedVolumes();
    return volumes.isEmpty() ? QString() : volumes.first().name;
}

void OverviewSources::setLinkFactsReader(std::function<LinkFacts()> reader)
{
    m_linkFacts = std::move(reader);
    emit linksChanged();
}

void OverviewSources::setStartupDiskReader(std::function<QString()> reader)
{
    m_startupDisk = std::move(reader);
    emit startupDiskChanged();
}

} // namespace kv
