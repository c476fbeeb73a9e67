#pragma once

#include "Platform/DiskStats.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kv {

struct DiskPerformanceInfo {
    QUuid id;
    QString name;
    QString bsdName;
    bool isStartup = false;
    double readSpeed = 0;    // bytes per second moved, reads and writes together
    double writeSpeed = 0;   // always 0: the figure above is the total
};

struct DiskMapEntry {
    QString name;
    bool isStartup = false;
};

// How busy each disk is, once a second while monitoring. The kernel's
// per-disk counters are turned into a throughput report in the iostat form,
// which the report reader parses; disk names come from a disk listing in the
// diskutil form.
class DiskPerformanceService : public QObject {
    Q_OBJECT
public:
    static DiskPerformanceService& shared();
    // Where the counters and the disks come from.
    struct Sources {
        // The kernel's per-disk counters, as /proc/diskstats gives them.
        std::function<QByteArray()> diskStats;
        // The disks that hold the volumes the application shows the user.
        std::function<DiskStats::Listing()> listing;
        static Sources system();
    };
    explicit DiskPerformanceService(QObject* parent = nullptr);
    explicit DiskPerformanceService(Sources sources, QObject* parent = nullptr);

    const QList<DiskPerformanceInfo>& diskMetrics() const { return m_diskMetrics; }
    bool isMonitoring() const { return m_isMonitoring; }

    void startMonitoring();
    void stopMonitoring();
    void refreshDiskMap();

    // Readers of the two report forms, usable on sample text.
    // A property-list listing: its "AllDisksAndPartitions" list, or nothing.
    static std::optional<QVariantList> parseDiskutilPlist(const QByteArray& xml);
    // Every partition (then the disk itself) with a volume name, by device name.
    static QHash<QString, DiskMapEntry> buildDiskMap(const QVariantList& allDisksAndPartitions);
    // One chunk of report text; `headers` carries the disk names between chunks.
    // Returns the disks of the last complete data line, or nothing.
    static std::optional<QList<DiskPerformanceInfo>> parseIostatOutput(const QString& text, QStringList& headers,
                                                                       const QHash<QString, DiskMapEntry>& map,
                                                                       const QString& startupDisk);
    static DiskMapEntry resolveName(const QString& device, const QHash<QString, DiskMapEntry>& map,
                                    const QString& startupDisk);

    // For tests: feeds one report chunk as the monitor would.
    void parseChunk(const QString& text);
    // One reading of the disk counters and its report, as each second brings.
    void tick();

signals:
    void diskMetricsChanged();

private:
    Sources m_sources;
    QList<DiskPerformanceInfo> m_diskMetrics;
    bool m_isMonitoring = false;
    QHash<QString, DiskMapEntry> m_diskMap;
    QString m_startupDisk;
    QStringList m_disks;
    QStringList m_currentHeaders;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<DiskStats::Counters> m_last;
    qint64 m_lastMs = 0;
};

} // namespace kv
