// The performance screen's own readings from the command line, for
// scripts/bench-perfmon.sh to set beside the peer tools in one run.
//   perfmon_probe cpu <seconds>        total processor load over the interval (percent)
//   perfmon_probe memory               memory in use, bytes (as the memory card counts it)
//   perfmon_probe disk <seconds>       bytes moved per disk over the interval, one tick a second
//   perfmon_probe processes <count>    CPU seconds of <count> process-list refreshes
#include "Performance/DiskPerformanceService.h"
#include "Performance/ProcessMonitorService.h"
#include "Platform/DiskStats.h"
#include "Platform/LiveStats.h"
#include "Platform/MachineProbes.h"
#include "Platform/ProcessTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QThread>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace kv;

static QByteArray readAll(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static double cpuSeconds()
{
    rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int n = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1;
    if (mode == "cpu") {
        const auto a = LiveStats::parseProcStatTotal(readAll("/proc/stat"));
        QThread::msleep(ulong(n) * 1000);
        const auto b = LiveStats::parseProcStatTotal(readAll("/proc/stat"));
        std::printf("%.2f\n", a && b ? LiveStats::busyPercent(*a, *b).value_or(-1) : -1.0);
    } else if (mode == "memory") {
        const auto m = MachineProbes::readMemoryFigures();
        std::printf("%lld\n", m ? (long long)(m->app + m->wired + m->compressed) : -1LL);
    } else if (mode == "disk") {
        // The screen's path: counters -> report text -> report reader, once a second.
        const QStringList disks = DiskStats::wholeDisks();
        QHash<QString, double> moved;
        QStringList headers;
        QList<DiskStats::Counters> last = DiskStats::parse(readAll("/proc/diskstats"));
        for (int i = 0; i < n; ++i) {
            QThread::msleep(1000);
            const QList<DiskStats::Counters> now = DiskStats::parse(readAll("/proc/diskstats"));
            const QByteArray text = DiskStats::iostatText(DiskStats::ratesBetween(last, now, 1.0, disks));
            last = now;
            if (const auto parsed = DiskPerformanceService::parseIostatOutput(QString::fromUtf8(text), headers, {}, {}))
                for (const DiskPerformanceInfo& d : *parsed)
                    moved[d.bsdName] += d.readSpeed;
        }
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            std::printf("%s %.0f\n", qPrintable(it.key()), it.value());
    } else if (mode == "processes") {
        const double start = cpuSeconds();
        int listed = 0;
        for (int i = 0; i < n; ++i) {
            listed = 0;
            for (const ProcessTable::Entry& e : ProcessMonitorService::selectEntries(ProcessTable::snapshot(), ::getuid())) {
                ProcessTable::commandName(e);
                if (ProcessTable::open(e.pid, e.startTime))
                    ++listed;
            }
        }
        std::printf("%.6f %d\n", (cpuSeconds() - start) / n, listed);
    } else {
        std::fprintf(stderr, "usage: perfmon_probe cpu|memory|disk|processes [n]\n");
        return 2;
    }
    return 0;
}
