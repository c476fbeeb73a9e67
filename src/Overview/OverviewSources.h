#pragma once

#include "Linking/LinkedFile.h"
#include "Overview/DashboardFigures.h"

#include <QObject>
#include <functional>

namespace kv {

class LinkService;
class SystemSpecsService;

// What the overview screens read from services that live in other folders:
// the link registry (for the dashboard's link card) and the startup disk's
// name. By default the links come from the link service and the name from
// the hardware facts it is given; tests may give their own or set other
// readers.
class OverviewSources : public QObject {
    Q_OBJECT
public:
    struct LinkFacts {
        QList<Dashboard::LinkRow> rows;
        bool allHealthy = true;   // the health check found no broken row
    };

    // The services read, none of them owned.
    struct Services {
        LinkService* links = nullptr;
        SystemSpecsService* specs = nullptr;
        // The process-wide instances, as the window's overview uses them.
        static Services shared();
    };
    static OverviewSources& shared();
    // One of a test's own, beside the shared one the window uses.
    OverviewSources();
    explicit OverviewSources(const Services& services, QObject* parent = nullptr);

    // Asks the file system (each copy's drive): never on the window's thread
    // unless a reader of the test's own is set.
    LinkFacts linkFacts() const;
    // A reader set in place of the registry's rows (tests), which asks no
    // file system and is read at once.
    bool hasLinkFactsReader() const { return bool(m_linkFacts); }
    // The registry's rows as they are now (no file system asked).
    QList<LinkedFile> linkedRows() const;
    // The facts of `rows`, asking each copy's drive; safe on any thread.
    static LinkFacts factsOf(const QList<LinkedFile>& rows);
    // One registry row as the link card counts it.
    static Dashboard::LinkRow linkRowOf(const LinkedFile& f);
    QString startupDisk() const;

    void setLinkFactsReader(std::function<LinkFacts()> reader);
    void setStartupDiskReader(std::function<QString()> reader);

signals:
    void linksChanged();
    void startupDiskChanged();

private:
    Services m_services;
    std::function<LinkFacts()> m_linkFacts;
    std::function<QString()> m_startupDisk;
};

} // namespace kv
