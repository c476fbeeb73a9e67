#include "Platform/Background.h"

#include "Platform/ApplicationGoing.h"

#include <QCoreApplication>
#include <QWaitCondition>

#include <algorithm>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kv {

namespace {

std::atomic<bool> g_applicationGoing{false};
// The application object whose going is watched; cleared as it goes, so a
// later one (or work started during the rest of its going) is watched again.
std::atomic<QCoreApplication*> g_watchedApplication{nullptr};

// Every WorkerPool, and the one the going application waits for now (whose
// destruction on another thread waits until that wait is over). Never
// destroyed: a pool may go while the statics are destroyed.
struct WorkerPools {
    QMutex mutex;
    QWaitCondition waitOver;
    std::vector<QThreadPool*> pools;
    QThreadPool* waitedFor = nullptr;
};

WorkerPools& workerPools()
{
    static auto* pools = new WorkerPools;
    return *pools;
}

// Returns once the global pool and every WorkerPool are idle at the same
// time: work ending on one pool may have started more on another.
void waitForOurWork()
{
    g_applicationGoing = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(applicationGoingFd(), &one, sizeof one);
    g_watchedApplication = nullptr;
    WorkerPools& r = workerPools();
    for (bool idle = false; !idle;) {
        idle = true;
        std::vector<QThreadPool*> pools;
        {
            const QMutexLocker lock(&r.mutex);
            pools = r.pools;
        }
        QThreadPool* const global = QThreadPool::globalInstance();
        if (global)
            pools.push_back(global);
        for (QThreadPool* pool : pools) {
            {
                const QMutexLocker lock(&r.mutex);
                // One destroyed meanwhile is not waited for.
                if (pool != global && std::find(r.pools.begin(), r.pools.end(), pool) == r.pools.end())
                    continue;
                r.waitedFor = pool;
            }
            if (!pool->waitForDone(0)) {
                idle = false;
                pool->waitForDone();
            }
            const QMutexLocker lock(&r.mutex);
            r.waitedFor = nullptr;
            r.waitOver.wakeAll();
        }
    }
}

} // namespace

bool applicationGoing() { return g_applicationGoing.load(std::memory_order_relaxed); }

int applicationGoingFd()
{
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

void detail::watchApplication()
{
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app || g_watchedApplication.load(std::memory_order_relaxed) == app)
        return;
    if (g_watchedApplication.exchange(app) != app)
        qAddPostRoutine(waitForOurWork);
}

void leaveGlobalPoolRoomForPictures()
{
    constexpr int fewest = 4;
    QThreadPool* const pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < fewest)
        pool->setMaxThreadCount(fewest);
}

WorkerPool::WorkerPool(QObject* parent) : QThreadPool(parent)
{
    detail::watchApplication();
    WorkerPools& r = workerPools();
    const QMutexLocker lock(&r.mutex);
    r.pools.push_back(this);
}

WorkerPool::~WorkerPool()
{
    WorkerPools& r = workerPools();
    QMutexLocker lock(&r.mutex);
    std::erase(r.pools, this);
    while (r.waitedFor == this)
        r.waitOver.wait(&r.mutex);
}

} // namespace kv
