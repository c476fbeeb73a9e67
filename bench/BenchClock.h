#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <time.h>

// Processor time of the whole process (every thread), in nanoseconds.
inline qint64 processCpuNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The event loop left to wait, as the application's own does: no polling.
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
