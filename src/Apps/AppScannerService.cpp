/*
 * Fills the application list in the background and announces changes through signals. scanApps()
 * takes a ticket and empties the list, then either waits on a timer for the demo list or runs
 * InstalledApps::scan on a worker. Both ways end in publish(), and only while the ticket is still
 * the newest.
 */
#include "Apps/AppScannerService.h"

#include "Apps/Leftovers.h"
#include "Demo/DemoDataService.h"
#include "Platform/NotificationCenter.h"

#include <QTimer>
#include <algorithm>

namespace kv {

AppScannerService::AppScannerService(QObject* parent) : QObject(parent)
{
    // A demo switch empties the list; the screen's next scan fills it from
    // the side the switch now shows.
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [this](const QVariant&) {
        if (!m_apps.isEmpty()) {
            m_apps.clear();
            emit appsChanged();
        }
        setStatus(QString());
    });
}

AppScannerService::~AppScannerService() = default;

AppLocations AppScannerService::locations() const { return m_locations ? *m_locations : AppLocations::current(); }

CommandRunner AppScannerService::commandRunner() const { return m_runner ? m_runner : systemCommandRunner(); }

// Returns a copy, so the caller's record stays usable when a later scan replaces the list; while a
// scan runs the list is empty and no id is found.
std::optional<Apps::AppInfo> AppScannerService::app(const QUuid& id) const
{
    for (const Apps::AppInfo& a : m_apps)
        if (a.id == id)
            return a;
    return std::nullopt;
}

void AppScannerService::scanApps()
{
    // Taken before anything else, so a result still on its way from an earlier scan is void from
    // here on.
    const Latest::Ticket scan = m_scans.next();
    setScanning(true);
    setStatus(QStringLiteral("Scanning Applications..."));
    if (!m_apps.isEmpty()) {
        m_apps.clear();
        emit appsChanged();
    }

    if (DemoDataService::isDemoMode()) {
        QTimer::singleShot(demoDelayMs, this, [this, scan] {
            if (scan.isCurrent())
                publish(Apps::demoApps(QDateTime::currentDateTime()));
        });
        return;
    }

    // Copied into locals for the worker, which must not read members that the setters may change
    // meanwhile.
    const AppLocations where = locations();
    const CommandRunner runner = commandRunner();
    runInBackground(
        this,
        [where, runner] {
            QList<Apps::AppInfo> found = InstalledApps::scan(where, runner, RunningProcesses::list());
            // Equal sizes keep the order in which the scan found them.
            std::stable_sort(found.begin(), found.end(),
                             [](const Apps::AppInfo& a, const Apps::AppInfo& b) { return a.size > b.size; });
            return found;
        },
        scan.ifCurrent([this](QList<Apps::AppInfo> found) { publish(std::move(found)); }));
}

void AppScannerService::publish(QList<Apps::AppInfo> apps)
{
    // The list is in place before the scanning flag falls, so a listener that reacts to the end of
    // the scan reads the new applications.
    m_apps = std::move(apps);
    emit appsChanged();
    setScanning(false);
    setStatus(QStringLiteral("Found %1 applications").arg(m_apps.size()));
}

bool AppScannerService::isAppRunning(const Apps::AppInfo& app) const
{
    return InstalledApps::isRunning(app, RunningProcesses::list(),
                                    [](int pid) { return RunningProcesses::flatpakAppId(pid); });
}

void AppScannerService::findLeftovers(const Apps::AppInfo& app, std::function<void(QList<Apps::AssociatedFile>)> done)
{
    runInBackground(this, [app] { return Leftovers::find(app); }, std::move(done));
}

void AppScannerService::setScanning(bool on)
{
    if (m_isScanning == on)
        return;
    m_isScanning = on;
    emit isScanningChanged();
}

void AppScannerService::setStatus(const QString& text)
{
    if (m_statusMessage == text)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

} // namespace kv
