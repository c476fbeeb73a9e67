#pragma once

#include "Demo/DemoMode.h"
#include "Demo/DemoProfile.h"
#include "Demo/FlickdeckAction.h"
#include "Models/DiskInfo.h"

#include <QObject>
#include <QRecursiveMutex>

namespace kv {

// The process-wide holder of demo data: the active persona's profile, where it
// came from, and the demo gate that every service asks before reading the
// real disk.
//
// The profile is built the first time it is needed while the gate is open
// (a read of profile() or demoModeChanged), and rebuilt by updatePersona().
// The demo documents in Documents exist only while demo data is shown: they
// are written when the gate opens and removed again when it closes.
class DemoDataService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDemoMode READ isDemoModeProperty NOTIFY demoStateChanged)
    Q_PROPERTY(bool badgeVisible READ badgeVisible NOTIFY demoStateChanged)
    Q_PROPERTY(bool marketingMode READ marketingMode WRITE setMarketingMode NOTIFY demoStateChanged)
    Q_PROPERTY(bool useJSONDemoData READ useJSONDemoData NOTIFY useJSONDemoDataChanged)
    Q_PROPERTY(QString activeDataSource READ activeDataSourceName NOTIFY profileChanged)
    Q_PROPERTY(QString activePersona READ activePersonaName NOTIFY profileChanged)
    Q_PROPERTY(double demoTotalSavings READ demoTotalSavingsProperty NOTIFY profileChanged)
    Q_PROPERTY(QString demoExternalDriveName READ demoExternalDriveName NOTIFY profileChanged)
    Q_PROPERTY(double demoExternalDriveFree READ demoExternalDriveFreeProperty NOTIFY profileChanged)
public:
    enum class DataSource { json, builtIn };
    // "JSON Manifest" or "Factory (Fallback)".
    static QString rawValue(DataSource source);
    // What console lines and the fallback report call the built-in profiles.
    static inline const QString builtInShortName = QStringLiteral("Factory");

    static DemoDataService& shared();

    // The gate: the marketing flag, else the switch on "silicon" or "intel".
    // Evaluated afresh on every call; safe from any thread.
    static bool isDemoMode();
    // The parsed switch; off for any text that is not a known raw value.
    static DemoModeType demoModeType();

    // A copy of the active persona's profile (safe from any thread). While the
    // gate is open it is complete, built on first use if need be.
    DemoProfile profile() const;
    void setProfile(DemoProfile profile);
    DataSource activeDataSource() const;
    DemoPersona activePersona() const;
    // Whether a profile has been built yet (it is built when first needed).
    bool hasProfile() const;

    // Prefer the persona's manifest over the built-in profile (default true).
    // Screens write it through Settings; the setter is that same write.
    bool useJSONDemoData() const;
    void setUseJSONDemoData(bool on);

    // Rebuilds the profile for `persona` (manifest first when useJSONDemoData),
    // posts demoModeChanged and validates while demo data is shown. The choice
    // is not stored. A change of "demoPersonaRaw" or "useJSONDemoData" in
    // Settings rebuilds the stored persona through here once a profile exists,
    // so whoever stores the choice only writes Settings.
    void updatePersona(DemoPersona persona);

    // Demo figures, read from the current profile.
    DiskInfo demoDiskInfo() const;
    qint64 demoTotalSavings() const;
    QString demoExternalDriveName() const;
    qint64 demoExternalDriveFree() const;
    struct SwipeFile {
        QString name;
        QString path;
        qint64 size = 0;
        QDateTime date;
        std::optional<QString> thumbnail;
    };
    QList<SwipeFile> demoSwipeFiles() const;
    static QList<double> demoCPUHistory();
    static QList<double> demoMemoryHistory();
    // The demo machine's own figures, which no persona's profile carries:
    // the same on every screen that shows them.
    struct Memory {
        qint64 total = 0;
        qint64 app = 0;
        qint64 wired = 0;
        qint64 compressed = 0;
        qint64 used() const { return app + wired + compressed; }
    };
    static Memory demoMemory();
    static QString demoUptime();
    // Processor load in percent.
    static double demoCPUUsage();
    // One sample of the performance screen's demo machine: the processor and
    // graphics load with a little jitter, memory in use of the whole with no
    // split into app, wired and compressed.
    struct PerformanceSample {
        double cpuUsage = 0;
        double gpuUsage = 0;
        double memoryUsage = 0;
        qint64 memoryUsed = 0;
        qint64 memoryTotal = 0;
        qint64 memoryApp = 0;
        qint64 memoryWired = 0;
        qint64 memoryCompressed = 0;
    };
    static PerformanceSample demoPerformanceSample();
    // The second external drive the dashboard lists beside the profile's
    // own, and how many linked items it holds.
    struct LinkedDrive {
        DemoDrive drive;
        int linkedItems = 0;
    };
    static LinkedDrive demoBackupDrive();
    // The demo machine's facts where a screen shows the computer's own (the
    // specs service's model, processor, memory, startup disk and system),
    // from the profile as it stands: reading them never builds it.
    struct Machine {
        QString model;
        QString chip;
        QString memory;
        QString serial;
        QString startupDisk;
        QString osName;
        QString kernel;
    };
    Machine demoMachine() const;

    // Applies a swipe decision to the demo disks.
    void simulateAction(qint64 bytes, FlickdeckAction action);

    bool isDemoModeProperty() const { return isDemoMode(); }
    bool badgeVisible() const { return DemoBadge::isVisible(); }
    bool marketingMode() const { return DemoBadge::isMarketingMode(); }
    void setMarketingMode(bool on) { DemoBadge::setMarketingMode(on); }
    QString activeDataSourceName() const { return rawValue(activeDataSource()); }
    QString activePersonaName() const { return kv::rawValue(activePersona()); }
    double demoTotalSavingsProperty() const { return double(demoTotalSavings()); }
    double demoExternalDriveFreeProperty() const { return double(demoExternalDriveFree()); }

    // Writes the switch and posts demoModeChanged, as the settings picker does:
    // that notification is how this service and the screens hear of it.
    Q_INVOKABLE void setDemoModeType(const QString& raw);

signals:
    void marketingModeChanged();
    void demoStateChanged();
    void profileChanged();
    void useJSONDemoDataChanged();

private:
    DemoDataService();
    // Completes the profile when the gate is open: the first build, or the
    // documents of a built-in profile that was built while it was closed.
    void ensureReady() const;
    // Builds the stored persona's profile, from the manifest when the stored
    // preference asks for it; documents only when `showing`. Mutex held.
    void initialiseProfile(bool showing) const;
    void gateMayHaveChanged();
    void storedChoiceChanged();
    void writeDesktopReports(bool loadedFromJson, const DemoProfile& profile) const;

    mutable QRecursiveMutex m_mutex;
    mutable DemoProfile m_profile;
    mutable DataSource m_source = DataSource::builtIn;
    mutable DemoPersona m_persona = DemoPersona::logicCreator;
    mutable bool m_loaded = false;
    mutable bool m_documentsPending = false;
};

} // namespace kv
