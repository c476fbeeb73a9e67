/*
 * Turns the text of the kernel's memory, processor and uptime files into figures and short display
 * texts. The parse functions work on text alone, and the read functions hand them the file's
 * contents, an unreadable file counting as empty text. Tick counts only grow from boot on, so a
 * load needs two samples taken some time apart, which loadBetween compares processor by processor
 * and busyPercent as a single pair.
 */
#include "Platform/LiveStats.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace kv::LiveStats {

namespace {

QByteArray readProcFile(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // /proc files report a size of 0, so read until the end.
    return f.readAll();
}

} // namespace

// With "MemTotal: 16000 kB" and "MemAvailable: 10000 kB", 6000 kB are in use, returned as 6144000
// bytes.
std::optional<Memory> parseMemInfo(const QByteArray& text)
{
    std::optional<qint64> total, available, free;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 2)
            continue;
        bool ok = false;
        const qint64 kb = f[1].toLongLong(&ok);
        if (!ok)
            continue;
        if (f[0] == "MemTotal:")
            total = kb * 1024;
        else if (f[0] == "MemAvailable:")
            available = kb * 1024;
        else if (f[0] == "MemFree:")
            free = kb * 1024;
    }
    if (!total)
        return std::nullopt;
    // Kernels before 3.14 have no MemAvailable; MemFree is the closest they offer.
    const qint64 avail = available ? *available : free.value_or(0);
    return Memory{*total, std::max<qint64>(0, *total - avail)};
}

std::optional<Memory> readMemory() { return parseMemInfo(readProcFile("/proc/meminfo")); }

QList<CpuTicks> parseProcStat(const QByteArray& text)
{
    QList<CpuTicks> out;
    for (const QByteArray& line : text.split('\n')) {
        // The aggregate "cpu " line is left out: the load is averaged per processor.
        if (!line.startsWith("cpu") || line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[3])))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5)
            continue;
        // Index 0 is the "cpuN" label, so the counters start at 1. Columns that an older kernel
        // does not write count as 0.
        auto field = [&](int i) { return i < f.size() ? f[i].toLongLong() : 0; };
        CpuTicks t;
        // The guest columns after steal are left out because the kernel already counts them in
        // user and nice.
        t.busy = field(1) + field(2) + field(3) + field(6) + field(7) + field(8);
        t.idle = field(4) + field(5);
        out << t;
    }
    return out;
}

QList<CpuTicks> readCpuTicks() { return parseProcStat(readProcFile("/proc/stat")); }

// Samples are paired by position. Two processors with 30 of 100 and 50 of 100 ticks busy give (30
// + 50) / 2 = 40.
double loadBetween(const QList<CpuTicks>& earlier, const QList<CpuTicks>& later)
{
    if (earlier.isEmpty() || earlier.size() != later.size())
        return 0;
    double sum = 0;
    for (int i = 0; i < later.size(); ++i) {
        const qint64 busy = later[i].busy - earlier[i].busy;
        // The kernel's iowait counter may step backwards; a shrinking idle
        // figure must not push a processor's share past 100%.
        const qint64 idle = std::max<qint64>(0, later[i].idle - earlier[i].idle);
        const qint64 total = busy + idle;
        if (total > 0 && busy >= 0)
            sum += double(busy) / double(total) * 100.0;
    }
    return sum / double(later.size());
}

std::optional<CpuTicks> parseProcStatTotal(const QByteArray& text)
{
    for (const QByteArray& line : text.split('\n')) {
        // The space keeps "cpu0" and its like from matching.
        if (!line.startsWith("cpu ") )
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 5)
            return std::nullopt;
        auto field = [&](int i) { return i < f.size() ? f[i].toLongLong() : 0; };
        return CpuTicks{field(1) + field(2) + field(3) + field(6) + field(7) + field(8), field(4) + field(5)};
    }
    return std::nullopt;
}

std::optional<double> busyPercent(const CpuTicks& earlier, const CpuTicks& later)
{
    const qint64 busy = later.busy - earlier.busy;
    const qint64 idle = later.idle - earlier.idle;
    // Here a backward step in either counter gives no figure at all, unlike loadBetween, which
    // takes a shrinking idle count as 0. With 30 busy and 90 idle ticks the result is 25.
    if (busy < 0 || idle < 0 || busy + idle <= 0)
        return std::nullopt;
    return double(busy) / double(busy + idle) * 100.0;
}

std::optional<qint64> parseUptime(const QByteArray& text)
{
    const QList<QByteArray> f = text.simplified().split(' ');
    bool ok = false;
    // Empty text gives an empty first field, which fails the conversion and so yields nothing.
    const double secs = f.value(0).toDouble(&ok);
    if (!ok || secs < 0)
        return std::nullopt;
    return static_cast<qint64>(secs);
}

std::optional<qint64> readUptimeSeconds() { return parseUptime(readProcFile("/proc/uptime")); }

QString uptimeText(qint64 seconds)
{
    // For 90000 seconds, 90000 % 86400 leaves 3600, so the text is "1d 1h". Less than an hour
    // reads "0h".
    const qint64 hours = (seconds % 86400) / 3600;
    if (seconds < 86400)
        return QString::number(hours) + QLatin1Char('h');
    return QString::number(seconds / 86400) + QStringLiteral("d ") + QString::number(hours) + QLatin1Char('h');
}

QString loadText(double percent)
{
    // Cut, not rounded: 99.9 reads "99%", so 100% appears only at a full load.
    return QString::number(static_cast<qint64>(std::trunc(percent))) + QLatin1Char('%');
}

} // namespace kv::LiveStats
