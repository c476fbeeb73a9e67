#pragma once

#include "Apps/AppInfo.h"
#include "Apps/InstalledApps.h"
#include "Platform/Background.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kv {

// The installed applications, scanned off the main thread and published on
// it, largest first; the eleven demo applications while demo data is shown.
// Owned by the App Manager screen. Also tells whether an application runs
// and finds its leftovers.
class AppScannerService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
public:
    explicit AppScannerService(QObject* parent = nullptr);
    ~AppScannerService() override;

    const QList<Apps::AppInfo>& apps() const { return m_apps; }
    bool isScanning() const { return m_isScanning; }
    QString statusMessage() const { return m_statusMessage; }
    std::optional<Apps::AppInfo> app(const QUuid& id) const;

    // Starts a scan and returns at once. A newer scan supersedes one still
    // running: only the newest publishes.
    Q_INVOKABLE void scanApps();

    // Reads /proc now.
    bool isAppRunning(const Apps::AppInfo& app) const;

    // Searches the leftovers off the main thread and hands them to `done`
    // on the main thread, unless this service is gone by then.
    void findLeftovers(const Apps::AppInfo& app, std::function<void(QList<Apps::AssociatedFile>)> done);

    // Where to look and how to run tools; tests point these at fixtures.
    void setLocations(const AppLocations& locations) { m_locations = locations; }
    AppLocations locations() const;
    void setCommandRunner(CommandRunner runner) { m_runner = std::move(runner); }
    CommandRunner commandRunner() const;
    // The pause before the demo list appears (tests shorten it).
    int demoDelayMs = 500;

signals:
    void appsChanged();
    void isScanningChanged();
    void statusMessageChanged();

private:
    void publish(QList<Apps::AppInfo> apps);
    void setScanning(bool on);
    void setStatus(const QString& text);

    QList<Apps::AppInfo> m_apps;
    bool m_isScanning = false;
    QString m_statusMessage;
    Latest m_scans;   // a newer scan makes the result of an older one void
    std::optional<AppLocations> m_locations;
    CommandRunner m_runner;
};

} // namespace kv
