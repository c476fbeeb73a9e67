/*
 * Gathers disk, link, drive and system figures and publishes them as finished texts for the view.
 * refresh() asks for new link and drive facts, then show() rebuilds the disk, link and drive cards
 * from what is known at that moment. An answer that arrives later is stored by its callback, which
 * calls show() again. refreshSystem() runs beside this on its own timer for memory, load and
 * uptime. Each path compares the new figures with the old ones and emits its signal only on a
 * difference.
 */
#include "Overview/DashboardViewModel.h"

#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Overview/DashboardFigures.h"
#include "Overview/OverviewSources.h"
#include "Format/ByteFormat.h"
#include "Platform/MountWatcher.h"
#include "Platform/Background.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Volumes.h"

#include <algorithm>

namespace kv {

namespace {

// Builds one drive card. An empty linked count gives an empty text rather than "0 linked", and the
// bar is filled from used and free, while total appears only in the text.
QVariantMap driveRow(const QString& name, qint64 used, qint64 free, qint64 total, std::optional<int> linked)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("linkedText"), linked ? QString::number(*linked) + QStringLiteral(" linked") : QString()},
            {QStringLiteral("freeLine"), ByteFormat::file(free) + QStringLiteral(" Free of ") + ByteFormat::file(total)},
            {QStringLiteral("usedFraction"), Dashboard::usedShare(used, free)}};
}

} // namespace

DashboardViewModel::Services DashboardViewModel::Services::shared()
{
    return Services{&OverviewSources::shared(), &MountWatcher::shared()};
}

DashboardViewModel::DashboardViewModel(QObject* parent) : DashboardViewModel(Services::shared(), parent) {}

// Connects every source of change before the first refresh(), so a change signalled after that
// first read is not missed. The second callback of the link question stores nothing:
// linksHealthy() and linkHealthText() ask isLate() themselves, so drawing again is enough. The
// drive question ignores lateness, which leaves the last known drives on screen.
DashboardViewModel::DashboardViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services),
      m_linkQuestion(
          this, driveWaitMs,
          [this](const OverviewSources::LinkFacts& facts) {
              m_linkFacts = facts;
              show();
          },
          [this] { show(); }),
      m_driveQuestion(
          this, driveWaitMs,
          [this](const QList<MountedVolume>& drives) {
              m_drives = drives;
              show();
          },
          [] {})
{
    // Demo mode swaps the source of both halves of the screen, so both are read again, here and in
    // the notification below.
    connect(&DemoDataService::shared(), &DemoDataService::demoStateChanged, this, [this] {
        refresh();
        refreshSystem();
    });
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        refresh();
        refreshSystem();
    });
    connect(m_services.sources, &OverviewSources::linksChanged, this, &DashboardViewModel::refresh);
    connect(m_services.sources, &OverviewSources::startupDiskChanged, this, &DashboardViewModel::refresh);
    // A drive pulled while the dashboard is shown leaves its card at once.
    connect(m_services.mounts, &MountWatcher::mountsChanged, this, &DashboardViewModel::refresh);
    // The load is measured between two samples, so the system card is read
    // on a short period instead of only when something else redraws.
    m_lastTicks = LiveStats::readCpuTicks();
    m_systemTimer.setInterval(2000);
    connect(&m_systemTimer, &QTimer::timeout, this, &DashboardViewModel::refreshSystem);
    m_systemTimer.start();
    refresh();
    refreshSystem();
    // The reading just above comes almost directly after the first tick sample, too short a span
    // for a telling load. This one spans about 400 ms and spares the user the wait for the first
    // 2000 ms tick.
    QTimer::singleShot(400, this, &DashboardViewModel::refreshSystem);
}

QObject* DashboardViewModel::diskServiceObject() const { return m_diskService; }

// Takes any QObject; one that is not a DiskService is treated as null, and outside demo mode the
// disk card then returns to "Loading...".
void DashboardViewModel::setDiskService(QObject* service)
{
    auto* disk = qobject_cast<DiskService*>(service);
    // Leaving early for the same service avoids a needless signal and refresh.
    if (disk == m_diskService)
        return;
    // Drops the link to the previous service, which may live on and would otherwise keep
    // triggering refresh() here.
    disconnect(m_diskConnection);
    m_diskService = disk;
    if (disk)
        m_diskConnection = connect(disk, &DiskService::diskInfoChanged, this, &DashboardViewModel::refresh);
    emit diskServiceChanged();
    refresh();
}

QString DashboardViewModel::linkHealthText() const
{
    // Lateness outranks the stored health, since that comes from an earlier answer. Demo mode asks
    // no drives and so ignores it.
    if (!m_demoMode && m_linkQuestion.isLate())
        return QStringLiteral("Not Responding");
    return m_linksHealthy ? QStringLiteral("All Healthy") : QStringLiteral("Issues Detected");
}

// Asks for fresh facts and draws at once with the previous ones, so the caller does not wait for a
// slow drive. Demo mode asks nothing, as show() takes its figures from the profile.
void DashboardViewModel::refresh()
{
    if (!DemoDataService::isDemoMode()) {
        // With a reader the facts are fetched right here. Otherwise the rows are copied into the
        // lambda on this thread, and only factsOf() runs with the question, so the registry is not
        // read from another thread.
        if (m_services.sources->hasLinkFactsReader())
            m_linkFacts = m_services.sources->linkFacts();
        else
            m_linkQuestion.ask([rows = m_services.sources->linkedRows()] { return OverviewSources::factsOf(rows); });
        m_driveQuestion.ask([] { return Volumes::externalDrives(); });
    }
    show();
}

// Rebuilds every figure except the system card's from stored state, without asking the drives. It
// can run several times per refresh(), once directly and again from the callbacks, so it must give
// the same result for the same state.
void DashboardViewModel::show()
{
    m_demoMode = DemoDataService::isDemoMode();
    const DemoProfile profile = m_demoMode ? DemoDataService::shared().profile() : DemoProfile{};

    // Stays empty when there is no service outside demo mode; the figures below then fall back to
    // 0 and "Loading...".
    std::optional<DiskInfo> info;
    if (m_demoMode)
        info = DiskService::demoDiskInfo();
    else if (m_diskService)
        info = m_diskService->diskInfo();

    const qint64 total = info ? info->totalSpace : 0;
    const qint64 free = info ? info->freeSpace : 0;
    const double used = Dashboard::usedPercentage(info);
    m_statusMessage = Dashboard::statusMessage(info);
    m_percentFullText = Dashboard::percentFullText(used);
    m_usedFraction = used / 100.0;
    m_availableLine = Dashboard::availableLine(free, total);
    m_freeText = ByteFormat::file(free);
    m_startupDiskLine = QStringLiteral("Startup Disk: ") + m_services.sources->startupDisk();

    // Outside demo mode the profile is empty and this sum is 0, a value quickCleanFigure() does
    // not use there.
    qint64 candidates = 0;
    for (const DemoFile& f : profile.cleanupCandidates)
        candidates += f.size;
    const Dashboard::CleanState state = Dashboard::cleanState(info, m_demoMode);
    m_cleanState = state == Dashboard::CleanState::unknown ? CleanUnknown
                   : state == Dashboard::CleanState::clean ? Clean
                                                           : NeedsCleaning;
    m_quickCleanText = state == Dashboard::CleanState::unknown
                           ? QStringLiteral("Loading...")
                           : ByteFormat::file(Dashboard::quickCleanFigure(info, m_demoMode, candidates));

    // Link card.
    int folders = 0, files = 0;
    qint64 savings = 0;
    if (m_demoMode) {
        // Each demo link stands for one folder and 150 files: 3 links give 3 folders and 450
        // files, shown as 453 items.
        const int links = int(profile.activeTetherfolds.size());
        folders = links;
        files = links * 150;
        for (const DemoLink& l : profile.activeTetherfolds)
            savings += l.size;
        m_linksHealthy = true;
    } else if (m_services.sources->hasLinkFactsReader()) {
        folders = Dashboard::linkedFoldersCount(m_linkFacts.rows);
        files = std::max(0, int(m_linkFacts.rows.size()) - folders);
        savings = Dashboard::savedBytes(m_linkFacts.rows);
        m_linksHealthy = m_linkFacts.allHealthy;
    } else {
        // Counted from the registry's rows as they are now; what only the
        // drives can tell (saved space, health) from their latest answer.
        const QList<LinkedFile> rows = m_services.sources->linkedRows();
        // A row added a moment ago is thus counted at once, while its saved bytes and health
        // follow when the link question is answered.
        folders = int(std::count_if(rows.begin(), rows.end(),
                                    [](const LinkedFile& f) { return Dashboard::countsAsFolder(f.fileName); }));
        files = int(rows.size()) - folders;
        savings = Dashboard::savedBytes(m_linkFacts.rows);
        m_linksHealthy = m_linkFacts.allHealthy;
    }
    m_linkCountText = QString::number(files + folders);
    m_linkItemWord = Dashboard::itemWord(files + folders);
    m_savedText = QStringLiteral("Saved ~") + ByteFormat::file(savings);

    // External drives card.
    m_externalDrives.clear();
    if (m_demoMode) {
        // A profile without drives still gets a card, under a general name and with zero sizes.
        const bool hasDrive = !profile.externalDrives.isEmpty();
        const DemoDrive first = hasDrive ? profile.externalDrives.first() : DemoDrive{};
        m_externalDrives << driveRow(hasDrive ? first.name : QStringLiteral("External Drive"), first.usedSpace,
                                     hasDrive ? first.totalSpace - first.usedSpace : 0, first.totalSpace,
                                     int(profile.activeTetherfolds.size()) * 150);
        const DemoDataService::LinkedDrive backup = DemoDataService::demoBackupDrive();
        m_externalDrives << driveRow(backup.drive.name, backup.drive.usedSpace, backup.drive.freeSpace(),
                                     backup.drive.totalSpace, backup.linkedItems);
        m_showExternalDrives = true;
    } else {
        // No linked count is known for real drives, so their linkedText stays empty.
        for (const MountedVolume& v : m_drives)
            m_externalDrives << driveRow(v.name, v.usedBytes, v.availableBytes, v.totalBytes, std::nullopt);
        m_showExternalDrives = !m_externalDrives.isEmpty();
    }
    // Every refresh asks the drives again and each answer lands here; only a
    // figure that reads differently redraws the screen (and rebuilds the
    // drive rows).
    const QVariantList shown{m_demoMode,        m_statusMessage,      m_cleanState,      m_startupDiskLine,
                             m_percentFullText, m_usedFraction,       m_availableLine,   m_freeText,
                             m_quickCleanText,  m_linkCountText,      m_linkItemWord,    linksHealthy(),
                             linkHealthText(),  m_savedText,          m_showExternalDrives, m_externalDrives};
    // A new property notified by changed() must also join this list, or a change in it alone would
    // not reach the view. Health is compared through its getters and not the raw field, so a
    // question turning late counts as a change too.
    if (shown == m_shown)
        return;
    // Stored before the signal, so a slot that leads back into show() compares with the current
    // figures and does not emit the same ones again.
    m_shown = shown;
    emit changed();
}

void DashboardViewModel::refreshSystem()
{
    // Redrawn only when a figure shown changes, so an idle dashboard costs little.
    const auto shown = [this] {
        // The fraction is compared at three decimals: a move from 0.4121 to 0.4123 is stored but
        // does not redraw by itself.
        return QStringList{m_memoryUsedText, m_memoryTotalLine, QString::number(m_memoryFraction, 'f', 3),
                           m_cpuLoadText, m_uptimeText};
    };
    // Must be taken before the fields are overwritten below.
    const QStringList before = shown();
    if (DemoDataService::isDemoMode()) {
        const DemoDataService::Memory mem = DemoDataService::demoMemory();
        m_memoryUsedText = ByteFormat::file(mem.used());
        m_memoryTotalLine = QStringLiteral("Used of ") + ByteFormat::file(mem.total);
        m_memoryFraction = double(mem.used()) / double(mem.total);
        m_cpuLoadText = LiveStats::loadText(DemoDataService::demoCPUUsage());
        m_uptimeText = DemoDataService::demoUptime();
    } else {
        // Memory that cannot be read becomes zeros, and the check on totalBytes below then avoids
        // dividing by zero.
        const LiveStats::Memory mem = LiveStats::readMemory().value_or(LiveStats::Memory{});
        m_memoryUsedText = ByteFormat::file(mem.usedBytes);
        m_memoryTotalLine = QStringLiteral("Used of ") + ByteFormat::file(mem.totalBytes);
        m_memoryFraction = mem.totalBytes > 0 ? double(mem.usedBytes) / double(mem.totalBytes) : 0;
        const QList<LiveStats::CpuTicks> ticks = LiveStats::readCpuTicks();
        m_cpuLoadText = LiveStats::loadText(LiveStats::loadBetween(m_lastTicks, ticks));
        // This sample starts the next span, so the load covers the time since the last live
        // reading, whichever call made it. Demo mode leaves the sample alone, and the first live
        // reading afterwards spans the whole demo period.
        m_lastTicks = ticks;
        m_uptimeText = LiveStats::uptimeText(LiveStats::readUptimeSeconds().value_or(0));
    }
    if (shown() != before)
        emit systemChanged();
}

} // namespace kv
