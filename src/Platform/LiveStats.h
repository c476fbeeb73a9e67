#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Memory, processor load and uptime of this machine, read from /proc.
namespace kv::LiveStats {

struct Memory {
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;
};

// MemTotal, and in use = MemTotal - MemAvailable: the memory the kernel could
// not hand to a new program without swapping, which is what "active + wired +
// compressed" measures elsewhere. Nothing when the text lacks MemTotal.
std::optional<Memory> parseMemInfo(const QByteArray& text);
std::optional<Memory> readMemory();

// Cumulative ticks of one processor ("cpuN" lines of /proc/stat).
struct CpuTicks {
    qint64 busy = 0;   // user + nice + system + irq + softirq + steal
    qint64 idle = 0;   // idle + iowait
};
QList<CpuTicks> parseProcStat(const QByteArray& text);
QList<CpuTicks> readCpuTicks();

// Average busy share (0..100) of all processors between two samples: each
// processor's busy/total over the interval, summed and divided by the number
// of processors (a processor without ticks in the interval still divides).
// 0 when the samples do not describe the same processors.
double loadBetween(const QList<CpuTicks>& earlier, const QList<CpuTicks>& later);

// The machine-wide "cpu" line: every processor's ticks together, the total
// that mpstat and top report. Nothing when the text has no such line.
std::optional<CpuTicks> parseProcStatTotal(const QByteArray& text);
// Busy share (0..100) of one counter pair between two samples; nothing when
// no tick passed or a counter went backwards (a reset), so no figure is made up.
std::optional<double> busyPercent(const CpuTicks& earlier, const CpuTicks& later);

// Seconds since boot (first field of /proc/uptime).
std::optional<qint64> parseUptime(const QByteArray& text);
std::optional<qint64> readUptimeSeconds();

// "5h" below one day, "3d 12h" from one day on.
QString uptimeText(qint64 seconds);
// The integer part of a load, then "%": 37.8 reads "37%".
QString loadText(double percent);

} // namespace kv::LiveStats
