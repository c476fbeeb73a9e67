#pragma once

#include "Performance/DiskPerformanceService.h"
#include "Performance/NetworkTools.h"
#include "Performance/PerformanceFormat.h"
#include "Performance/SMCService.h"
#include "Platform/Background.h"
#include "Platform/LiveStats.h"
#include "Platform/MachineProbes.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kv {

class SystemSpecsService;

// One sample of the machine. Processor and graphics load are absent when
// they cannot be measured (the first tick has no earlier counters; most
// graphics drivers publish no busy figure).
struct PerformanceMetrics {
    std::optional<double> cpuUsage;
    std::optional<double> gpuUsage;
    double memoryUsage = 0;
    qint64 memoryUsed = 0;
    qint64 memoryTotal = 0;
    qint64 memoryApp = 0;
    qint64 memoryWired = 0;
    qint64 memoryCompressed = 0;
    QList<DiskPerformanceInfo> disks;
    double diskFreePercent = 0;
};

// The state and the sampling of the performance screen: one tick a second
// while the screen is shown and live (the "monitoringEnabled" setting; it and
// the alert thresholds are read from Settings where they are used). Each tick
// reads /proc, /sys and the home volume on a worker (only the newest reading
// lands) and writes the sample on this thread; the readings that can stall
// (sensors, battery, Wi-Fi and Bluetooth over the system bus) run on a
// worker, one at a time each, and land when they are done.
class PerformanceViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool isArm64 READ isArm64 NOTIFY isArm64Changed)
    Q_PROPERTY(QString processorVendor READ processorVendor CONSTANT)
    Q_PROPERTY(QString startupDisk READ startupDisk NOTIFY startupDiskChanged)

    Q_PROPERTY(bool cpuAvailable READ cpuAvailable NOTIFY sampleChanged)
    Q_PROPERTY(double cpuUsage READ cpuUsage NOTIFY sampleChanged)
    Q_PROPERTY(QString cpuText READ cpuText NOTIFY sampleChanged)
    Q_PROPERTY(QString cpuColor READ cpuColor NOTIFY sampleChanged)
    Q_PROPERTY(QString cpuCoresText READ cpuCoresText NOTIFY sampleChanged)
    Q_PROPERTY(bool gpuAvailable READ gpuAvailable NOTIFY sampleChanged)
    Q_PROPERTY(double gpuUsage READ gpuUsage NOTIFY sampleChanged)
    Q_PROPERTY(QString gpuText READ gpuText NOTIFY sampleChanged)
    Q_PROPERTY(QVariantList cpuHistory READ cpuHistory NOTIFY sampleChanged)
    Q_PROPERTY(double memoryUsage READ memoryUsage NOTIFY sampleChanged)
    Q_PROPERTY(double appFraction READ appFraction NOTIFY sampleChanged)
    Q_PROPERTY(double wiredFraction READ wiredFraction NOTIFY sampleChanged)
    Q_PROPERTY(double compressedFraction READ compressedFraction NOTIFY sampleChanged)
    Q_PROPERTY(QString memoryAppText READ memoryAppText NOTIFY sampleChanged)
    Q_PROPERTY(QString memoryWiredText READ memoryWiredText NOTIFY sampleChanged)
    Q_PROPERTY(QString memoryCompressedText READ memoryCompressedText NOTIFY sampleChanged)
    Q_PROPERTY(QString memoryFreeText READ memoryFreeText NOTIFY sampleChanged)
    Q_PROPERTY(QVariantList disks READ disks NOTIFY sampleChanged)
    Q_PROPERTY(double diskFreePercent READ diskFreePercent NOTIFY sampleChanged)
    Q_PROPERTY(QVariantList alerts READ alerts NOTIFY alertsChanged)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY statusChanged)
    Q_PROPERTY(QVariantList thermalTiles READ thermalTiles NOTIFY thermalChanged)
    Q_PROPERTY(QVariantList fans READ fans NOTIFY thermalChanged)
    Q_PROPERTY(QObject* tools READ tools CONSTANT)
public:
    // The services the screen reads, none of them owned.
    struct Services {
        SMCService* smc = nullptr;
        DiskPerformanceService* disks = nullptr;
        SystemSpecsService* specs = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit PerformanceViewModel(QObject* parent = nullptr);
    PerformanceViewModel(const Services& services, QObject* parent);
    ~PerformanceViewModel() override;

    bool active() const { return m_active; }
    void setActive(bool on);
    // An arm64 processor (no fan or temperature cards), unless the settings
    // simulate the other kind.
    bool isArm64() const;
    static QString processorVendor();
    QString startupDisk() const;

    const PerformanceMetrics& metrics() const { return m_metrics; }
    bool cpuAvailable() const { return m_metrics.cpuUsage.has_value(); }
    double cpuUsage() const { return m_metrics.cpuUsage.value_or(0); }
    QString cpuText() const;
    QString cpuColor() const { return Perf::cpuColor(cpuUsage()); }
    QString cpuCoresText() const { return m_cpuCoresText; }
    bool gpuAvailable() const { return m_metrics.gpuUsage.has_value(); }
    double gpuUsage() const { return m_metrics.gpuUsage.value_or(0); }
    QString gpuText() const;
    QVariantList cpuHistory() const;
    const QList<double>& cpuHistoryValues() const { return m_cpuHistory; }
    const QList<double>& memoryHistoryValues() const { return m_memoryHistory; }
    double memoryUsage() const { return m_metrics.memoryUsage; }
    double appFraction() const { return fraction(m_metrics.memoryApp); }
    double wiredFraction() const { return fraction(m_metrics.memoryWired); }
    double compressedFraction() const { return fraction(m_metrics.memoryCompressed); }
    QString memoryAppText() const;
    QString memoryWiredText() const;
    QString memoryCompressedText() const;
    QString memoryFreeText() const;
    QVariantList disks() const;
    double diskFreePercent() const { return m_metrics.diskFreePercent; }
    QVariantList alerts() const { return m_alerts; }
    QList<Perf::HealthAlert> activeAlerts() const;
    QVariantList statusChips() const { return m_statusChips; }
    QVariantList thermalTiles() const { return m_thermalTiles; }
    QVariantList fans() const { return m_fans; }
    QObject* tools() { return &m_tools; }
    NetworkTools& networkTools() { return m_tools; }
    const ThermalReadings& thermalReadings() const { return m_thermal; }
    const QHash<int, double>& fanTargets() const { return m_fanTargets; }

    // One sampling step (the timer's tick).
    Q_INVOKABLE void updateMetrics();
    // The screen appeared / went away.
    Q_INVOKABLE void screenShown();
    Q_INVOKABLE void screenRemoved();

    // Fan controls.
    Q_INVOKABLE void setFanTarget(int fanId, double rpm);
    Q_INVOKABLE void resetFanToAuto(int fanId);
    Q_INVOKABLE void resetAllFans();

    // What a live tick reads from the kernel, taken on a worker. The
    // graphics files are looked for on the first reading only.
    struct LiveReading {
        QByteArray procStat;
        std::optional<QStringList> gpuFiles;
        std::optional<double> gpuBusy;
        std::optional<MachineProbes::MemoryFigures> memory;
        std::optional<double> diskFreePercent;
        qint64 uptimeSeconds = 0;
        int processCount = 0;
    };
    static LiveReading readLive(const std::optional<QStringList>& gpuFiles);
    // Writes a reading taken at `nowMs` into the sample, as the tick does.
    void applyLive(const LiveReading& r, qint64 nowMs);
    // Whether a live reading is on its way.
    bool samplePending() const { return m_samplePending; }

    // Status facts as the probes deliver them (public for tests).
    struct StatusFacts {
        MachineProbes::WifiState wifi;
        MachineProbes::BluetoothState bluetooth;
        MachineProbes::PowerState power;
        bool wifiKnown = false, bluetoothKnown = false;
    };
    void applyStatus(const StatusFacts& facts);
    void applyThermal(const ThermalReadings& r);
    // Whether probes sent to a worker have yet to land.
    bool probesRunning() const { return m_samplePending || m_statusRunning || m_sensorsRunning; }
    // For tests: sets the sample the alerts and cards read.
    void setMetricsForTest(const PerformanceMetrics& m);
    // The monotonic clock, in milliseconds, that gates the processor reading;
    // tests set their own so that no test waits out the quarter second.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

signals:
    void activeChanged();
    void isArm64Changed();
    void sampleChanged();
    void alertsChanged();
    void statusChanged();
    void startupDiskChanged();
    void thermalChanged();

private:
    double fraction(qint64 part) const;
    // Rebuild the lists the view draws, and tell it only when they changed:
    // a new list makes the view build its rows again.
    void publishStatus();
    void publishAlerts();
    void publishThermal();
    QVariantList buildStatusChips() const;
    QVariantList buildThermalTiles() const;
    QVariantList buildFans() const;
    void sampleLive();
    void publishSample();
    void startStatusProbes();
    void startSensorProbes();
    void updateTimer();

    Services m_services;
    NetworkTools m_tools;
    QTimer m_timer;
    bool m_active = false;
    bool m_shown = false;

    PerformanceMetrics m_metrics;
    QList<double> m_cpuHistory, m_memoryHistory;
    QString m_cpuCoresText;
    std::optional<LiveStats::CpuTicks> m_lastTotal;
    std::function<qint64()> m_nowMs;
    qint64 m_cpuReadAt = 0;
    QList<LiveStats::CpuTicks> m_lastCores;
    std::optional<QStringList> m_gpuFiles;
    Latest m_liveReading;
    bool m_samplePending = false;

    ThermalReadings m_thermal;
    QHash<int, double> m_fanTargets;

    QVariantList m_statusChips, m_thermalTiles, m_fans, m_alerts;
    StatusFacts m_status;
    QString m_uptime;
    int m_activeProcessCount = 0;
    bool m_statusRunning = false;
    bool m_sensorsRunning = false;
    WorkerPool m_sensorPool;   // the sensor reading, waited for before the view model goes
};

} // namespace kv
