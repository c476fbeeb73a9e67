#pragma once

#include "Overview/OverviewSources.h"
#include "Platform/Background.h"
#include "Platform/LiveStats.h"
#include "Platform/Volumes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

Q_MOC_INCLUDE("Services/DiskService.h")

namespace kv {

class DiskService;
class MountWatcher;
class OverviewSources;

// Everything the dashboard shows, read afresh from the disk service, the demo
// profile, the link registry, the mounted volumes and /proc. The view only
// lays these texts out.
class DashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* diskService READ diskServiceObject WRITE setDiskService NOTIFY diskServiceChanged)
    Q_PROPERTY(bool demoMode READ demoMode NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(int cleanState READ cleanState NOTIFY changed)
    Q_PROPERTY(QString startupDiskLine READ startupDiskLine NOTIFY changed)
    Q_PROPERTY(QString percentFullText READ percentFullText NOTIFY changed)
    Q_PROPERTY(double usedFraction READ usedFraction NOTIFY changed)
    Q_PROPERTY(QString availableLine READ availableLine NOTIFY changed)
    Q_PROPERTY(QString freeText READ freeText NOTIFY changed)
    Q_PROPERTY(QString quickCleanText READ quickCleanText NOTIFY changed)
    Q_PROPERTY(QString memoryUsedText READ memoryUsedText NOTIFY systemChanged)
    Q_PROPERTY(QString memoryTotalLine READ memoryTotalLine NOTIFY systemChanged)
    Q_PROPERTY(double memoryFraction READ memoryFraction NOTIFY systemChanged)
    Q_PROPERTY(QString linkCountText READ linkCountText NOTIFY changed)
    Q_PROPERTY(QString linkItemWord READ linkItemWord NOTIFY changed)
    Q_PROPERTY(bool linksHealthy READ linksHealthy NOTIFY changed)
    Q_PROPERTY(QString linkHealthText READ linkHealthText NOTIFY changed)
    Q_PROPERTY(QString savedText READ savedText NOTIFY changed)
    Q_PROPERTY(bool showExternalDrives READ showExternalDrives NOTIFY changed)
    Q_PROPERTY(QVariantList externalDrives READ externalDrives NOTIFY changed)
    Q_PROPERTY(QString cpuLoadText READ cpuLoadText NOTIFY systemChanged)
    Q_PROPERTY(QString uptimeText READ uptimeText NOTIFY systemChanged)
    Q_PROPERTY(QString networkText READ networkText NOTIFY systemChanged)
public:
    enum CleanStateValue { CleanUnknown = 0, Clean = 1, NeedsCleaning = 2 };
    Q_ENUM(CleanStateValue)

    // The services the screen reads, none of them owned.
    struct Services {
        OverviewSources* sources = nullptr;
        MountWatcher* mounts = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit DashboardViewModel(QObject* parent = nullptr);
    DashboardViewModel(const Services& services, QObject* parent);

    QObject* diskServiceObject() const;
    void setDiskService(QObject* service);

    bool demoMode() const { return m_demoMode; }
    QString statusMessage() const { return m_statusMessage; }
    int cleanState() const { return m_cleanState; }
    QString startupDiskLine() const { return m_startupDiskLine; }
    QString percentFullText() const { return m_percentFullText; }
    double usedFraction() const { return m_usedFraction; }
    QString availableLine() const { return m_availableLine; }
    QString freeText() const { return m_freeText; }
    QString quickCleanText() const { return m_quickCleanText; }
    QString memoryUsedText() const { return m_memoryUsedText; }
    QString memoryTotalLine() const { return m_memoryTotalLine; }
    double memoryFraction() const { return m_memoryFraction; }
    QString linkCountText() const { return m_linkCountText; }
    QString linkItemWord() const { return m_linkItemWord; }
    bool linksHealthy() const { return m_linksHealthy && (m_demoMode || !m_linkQuestion.isLate()); }
    QString linkHealthText() const;
    QString savedText() const { return m_savedText; }
    bool showExternalDrives() const { return m_showExternalDrives; }
    QVariantList externalDrives() const { return m_externalDrives; }
    QString cpuLoadText() const { return m_cpuLoadText; }
    QString uptimeText() const { return m_uptimeText; }
    QString networkText() const { return QStringLiteral("Online"); }

    // How long the cards wait for the drives before the link card says they
    // are not responding.
    static constexpr int driveWaitMs = 2000;

    // Reads every disk, link and drive figure again.
    Q_INVOKABLE void refresh();
    // Reads memory, processor load and uptime again.
    Q_INVOKABLE void refreshSystem();

signals:
    void diskServiceChanged();
    void changed();
    void systemChanged();

private:
    // Sets every figure from what is known now.
    void show();

    Services m_services;
    // The link card's facts come from the copies' drives and the drive
    // card's from the mounted drives, each asked off this thread; the
    // latest answers are shown.
    OverviewSources::LinkFacts m_linkFacts;
    QList<MountedVolume> m_drives;
    DetachedQuestion<OverviewSources::LinkFacts> m_linkQuestion;
    DetachedQuestion<QList<MountedVolume>> m_driveQuestion;
    QPointer<DiskService> m_diskService;
    QMetaObject::Connection m_diskConnection;
    QTimer m_systemTimer;
    QList<LiveStats::CpuTicks> m_lastTicks;

    bool m_demoMode = false;
    QString m_statusMessage;
    int m_cleanState = CleanUnknown;
    QString m_startupDiskLine;
    QString m_percentFullText;
    double m_usedFraction = 0;
    QString m_availableLine;
    QString m_freeText;
    QString m_quickCleanText;
    QString m_memoryUsedText;
    QString m_memoryTotalLine;
    double m_memoryFraction = 0;
    QString m_linkCountText;
    QString m_linkItemWord;
    bool m_linksHealthy = true;
    QString m_savedText;
    bool m_showExternalDrives = false;
    QVariantList m_externalDrives;
    QString m_cpuLoadText;
    QString m_uptimeText;
    // The figures as last published, to tell whether show() changed any.
    QVariantList m_shown;
};

} // namespace kv
