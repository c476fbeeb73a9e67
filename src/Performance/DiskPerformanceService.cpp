/*
 * Works out each disk's throughput from two successive readings of the kernel's counters.
 * startMonitoring loads the disk listing and takes the first reading; each tick takes another, has
 * DiskStats turn the difference into iostat text, and sends that text through parseChunk.
 * parseIostatOutput reads the text back and resolveName labels each disk from the map built out of
 * the listing. Between ticks, m_last and m_lastMs hold the reading to compare with, and
 * m_currentHeaders holds the disk names.
 */
#include "Performance/DiskPerformanceService.h"

#include "Platform/MachineProbes.h"
#include "Platform/Volumes.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

QByteArray readDiskStats() { return MachineProbes::readKernelFile(QStringLiteral("/proc/diskstats")); }

QVariant readPlistValue(QXmlStreamReader& xml);

QVariant readPlistDict(QXmlStreamReader& xml)
{
    QVariantMap map;
    QString key;
    // A key is remembered until the next element supplies its value. Each branch must consume its
    // element up to the end tag, because readNextStartElement looks for the next sibling from
    // there.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key"))
            key = xml.readElementText();
        else
            map.insert(key, readPlistValue(xml));
    }
    return map;
}

QVariant readPlistValue(QXmlStreamReader& xml)
{
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readPlistDict(xml);
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list << readPlistValue(xml);
        return list;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool v = name == QLatin1String("true");
        // The element carries its value in its name, but it still has to be read past before the
        // caller can go on.
        xml.skipCurrentElement();
        return v;
    }
    if (name == QLatin1String("integer"))
        return xml.readElementText().toLongLong();
    if (name == QLatin1String("real"))
        return xml.readElementText().toDouble();
    if (name == QLatin1String("string"))
        return xml.readElementText();
    // Other types, such as dates, are skipped whole and become an invalid value, so the elements
    // after them are still read in step.
    xml.skipCurrentElement();
    return {};
}

void walkDisks(const QVariantList& list, QHash<QString, DiskMapEntry>& map)
{
    for (const QVariant& v : list) {
        if (v.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap d = v.toMap();
        const QVariant parts = d.value(QStringLiteral("Partitions"));
        // Partitions go in before the disk that holds them. insert replaces, so where an
        // identifier appears twice the later entry stands.
        if (parts.typeId() == QMetaType::QVariantList)
            walkDisks(parts.toList(), map);
        const QVariant id = d.value(QStringLiteral("DeviceIdentifier"));
        const QVariant volume = d.value(QStringLiteral("VolumeName"));
        // A disk without a volume name of its own gets no entry, and resolveName then names it
        // after one of its partitions.
        if (id.typeId() != QMetaType::QString || volume.typeId() != QMetaType::QString || volume.toString().isEmpty())
            continue;
        const QVariant mount = d.value(QStringLiteral("MountPoint"));
        map.insert(id.toString(), DiskMapEntry{volume.toString(),
                                               mount.typeId() == QMetaType::QString && mount.toString() == QLatin1String("/")});
    }
}

bool startsWithDigit(const QString& s) { return !s.isEmpty() && s.front().isDigit(); }

} // namespace

DiskPerformanceService& DiskPerformanceService::shared()
{
    // Built on first use and never deleted, so no destructor runs for it at exit.
    static DiskPerformanceService* instance = new DiskPerformanceService;
    return *instance;
}

DiskPerformanceService::Sources DiskPerformanceService::Sources::system()
{
    return Sources{readDiskStats, [] {
                       // The volumes every other screen lists, so the disks
                       // shown here are the ones the user meets elsewhere.
                       return DiskStats::diskListing(Volumes::mounted(), Volumes::startupDiskName());
                   }};
}

DiskPerformanceService::DiskPerformanceService(QObject* parent) : DiskPerformanceService(Sources::system(), parent) {}

DiskPerformanceService::DiskPerformanceService(Sources sources, QObject* parent)
    : QObject(parent), m_sources(std::move(sources))
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DiskPerformanceService::tick);
}

void DiskPerformanceService::startMonitoring()
{
    // A second start is ignored, so it can't replace the reading the next tick compares with.
    if (m_isMonitoring)
        return;
    m_isMonitoring = true;
    refreshDiskMap();
    m_clock.start();
    // This reading is only the baseline and publishes nothing; the first metrics can come with the
    // first tick, a second later. The clock restarts with it, which is why m_lastMs goes back to
    // 0.
    m_last = DiskStats::parse(m_sources.diskStats());
    m_lastMs = 0;
    m_timer.start();
}

void DiskPerformanceService::stopMonitoring()
{
    // The last metrics stay readable after stopping, and no signal is sent.
    m_isMonitoring = false;
    m_timer.stop();
}

void DiskPerformanceService::refreshDiskMap()
{
    // Map, startup disk and disk list are taken from one listing, so they agree. tick doesn't call
    // this, so disks that come or go during monitoring need another call.
    const DiskStats::Listing listing = m_sources.listing();
    m_diskMap = buildDiskMap(listing.allDisksAndPartitions);
    m_startupDisk = listing.startupDisk;
    m_disks = listing.disks();
}

void DiskPerformanceService::tick()
{
    const QList<DiskStats::Counters> now = DiskStats::parse(m_sources.diskStats());
    const qint64 ms = m_clock.elapsed();
    // Uses the time that really passed, not the timer's interval: readings at 1000 and 2250 ms
    // give 1.25 seconds.
    const double seconds = double(ms - m_lastMs) / 1000.0;
    const QList<DiskStats::Rate> rates = DiskStats::ratesBetween(m_last, now, seconds, m_disks);
    m_last = now;
    m_lastMs = ms;
    parseChunk(QString::fromUtf8(DiskStats::iostatText(rates)));
}

void DiskPerformanceService::parseChunk(const QString& text)
{
    // Text without a complete data line leaves the old metrics in place and emits nothing, though
    // it may still have changed the headers.
    if (auto disks = parseIostatOutput(text, m_currentHeaders, m_diskMap, m_startupDisk)) {
        m_diskMetrics = std::move(*disks);
        emit diskMetricsChanged();
    }
}

std::optional<QVariantList> DiskPerformanceService::parseDiskutilPlist(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // The first call must land on the plist element, the second steps into the single value it
    // holds.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist") || !xml.readNextStartElement())
        return std::nullopt;
    const QVariant top = readPlistValue(xml);
    // The error is checked after reading, because a document that breaks off halfway would
    // otherwise pass as a shorter map.
    if (xml.hasError() || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant all = top.toMap().value(QStringLiteral("AllDisksAndPartitions"));
    if (all.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    return all.toList();
}

QHash<QString, DiskMapEntry> DiskPerformanceService::buildDiskMap(const QVariantList& all)
{
    QHash<QString, DiskMapEntry> map;
    walkDisks(all, map);
    return map;
}

DiskMapEntry DiskPerformanceService::resolveName(const QString& device, const QHash<QString, DiskMapEntry>& map,
                                                 const QString& startupDisk)
{
    if (const auto it = map.constFind(device); it != map.cend())
        return *it;
    // A partition of this very disk (whole names compared: disk1 is not
    // disk10); the one mounted at "/" first, then the first by name.
    QStringList keys;
    // Reached only when the device has no entry of its own. The hash has no fixed order, so the
    // matches are collected and sorted to give the same choice every time. The sort compares text,
    // which puts sda10 before sda2.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (DiskStats::isPartitionOf(it.key(), device))
            keys << it.key();
    if (!keys.isEmpty()) {
        std::sort(keys.begin(), keys.end());
        for (const QString& k : keys)
            if (map.value(k).isStartup)
                return map.value(k);
        return map.value(keys.first());
    }
    // The name disk0 counts as the startup disk only when the listing gave none.
    if (device == startupDisk || (startupDisk.isEmpty() && device == QLatin1String("disk0")))
        return DiskMapEntry{QStringLiteral("System Disk"), true};
    return DiskMapEntry{device, false};
}

std::optional<QList<DiskPerformanceInfo>> DiskPerformanceService::parseIostatOutput(
    const QString& text, QStringList& headers, const QHash<QString, DiskMapEntry>& map, const QString& startupDisk)
{
    std::optional<QList<DiskPerformanceInfo>> result;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The line of disk names: anything that is neither the column titles
        // nor a data line (Linux names its disks sda, nvme0n1 …, not diskN).
        if (!line.contains(QLatin1String("MB/s")) && !startsWithDigit(line)) {
            // The names apply to the data lines that follow, also in later chunks, until another
            // such line replaces them.
            headers = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            continue;
        }
        if (!startsWithDigit(line))
            continue;
        const QStringList values = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Each disk takes three columns, so two disks need at least six values. A shorter line, or
        // one before any names are known, is dropped.
        if (headers.isEmpty() || values.size() < 3 * headers.size())
            continue;
        QList<DiskPerformanceInfo> disks;
        for (int i = 0; i < headers.size(); ++i) {
            bool ok = false;
            // The third column of each group holds the rate: index 2 for the first disk, 5 for the
            // second. The C locale reads a decimal point whatever the user's language.
            double mb = QLocale::c().toDouble(values[3 * i + 2], &ok);
            // An unusable figure becomes 0, so the disk keeps its place in the list.
            if (!ok || !std::isfinite(mb) || mb < 0)
                mb = 0;
            const DiskMapEntry e = resolveName(headers[i], map, startupDisk);
            // A rate of 2.5 becomes 2,621,440 bytes per second. The id is new on every parse, so
            // follow a disk over time by its device name.
            disks << DiskPerformanceInfo{QUuid::createUuid(), e.name, headers[i], e.isStartup, mb * 1024 * 1024, 0};
        }
        // Each complete data line replaces the one before it, so the last in the chunk wins.
        result = std::move(disks);
    }
    return result;
}

} // namespace kv
