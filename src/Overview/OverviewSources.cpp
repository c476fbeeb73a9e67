/*
 * Supplies the overview with link rows and the startup disk's name, and passes the two services'
 * change signals on as its own. A reader function that has been set answers in place of the
 * service, and no answer is kept between calls. linkFacts is linkedRows followed by factsOf, two
 * steps a caller can also run apart.
 */
#include "Overview/OverviewSources.h"

#include "Services/SystemSpecsService.h"
#include "Linking/LinkService.h"
#include "Linking/LinkUtils.h"

#include <QFileInfo>

namespace kv {

OverviewSources& OverviewSources::shared()
{
    static OverviewSources instance;
    return instance;
}

OverviewSources::Services OverviewSources::Services::shared()
{
    return Services{&LinkService::shared(), &SystemSpecsService::shared()};
}

OverviewSources::OverviewSources() : OverviewSources(Services::shared()) {}

OverviewSources::OverviewSources(const Services& services, QObject* parent) : QObject(parent), m_services(services)
{
    // Both services are used without a null check, here and in the getters, so they must be set
    // and outlive this object.
    connect(m_services.links, &LinkService::linkedFilesChanged, this, &OverviewSources::linksChanged);
    connect(m_services.specs, &SystemSpecsService::startupDiskChanged, this, &OverviewSources::startupDiskChanged);
}

Dashboard::LinkRow OverviewSources::linkRowOf(const LinkedFile& f)
{
    return {f.fileName, f.fileSize, LinkUtils::freesSpace(f)};
}

OverviewSources::LinkFacts OverviewSources::linkFacts() const
{
    if (m_linkFacts)
        return m_linkFacts();
    return factsOf(linkedRows());
}

QList<LinkedFile> OverviewSources::linkedRows() const { return m_services.links->linkedFiles(); }

OverviewSources::LinkFacts OverviewSources::factsOf(const QList<LinkedFile>& rows)
{
    // Read afresh each time: the health of a link can change at any moment.
    LinkFacts facts;
    facts.rows.reserve(rows.size());
    for (const LinkedFile& f : rows) {
        facts.rows << linkRowOf(f);
        // An empty list counts as healthy. After the first unhealthy row the && no longer calls
        // isHealthy, though every row is still converted.
        facts.allHealthy = facts.allHealthy && f.isHealthy();
    }
    return facts;
}

QString OverviewSources::startupDisk() const
{
    if (m_startupDisk)
        return m_startupDisk();
    // The specs service names the demo disk while demo data is shown.
    return m_services.specs->startupDisk();
}

void OverviewSources::setLinkFactsReader(std::function<LinkFacts()> reader)
{
    // The signal makes listeners read again. Setting an empty function brings the service's answer
    // back.
    m_linkFacts = std::move(reader);
    emit linksChanged();
}

void OverviewSources::setStartupDiskReader(std::function<QString()> reader)
{
    m_startupDisk = std::move(reader);
    emit startupDiskChanged();
}

} // namespace kv
