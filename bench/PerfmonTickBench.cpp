// One sampling tick of the performance screen with every probe it runs:
// processor, graphics, memory, pressure, home volume, uptime, process count,
// the disk counters and their report, sensors and fans, battery, Wi-Fi and
// Bluetooth. Measured as the CPU time of the whole process, so the workers'
// share counts.
#include "BenchHome.h"
#include "Performance/DiskPerformanceService.h"
#include "Performance/PerformanceViewModel.h"
#include "Performance/ProcessMonitorService.h"
#include "Platform/ProcessTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace kv;

// The probes answer on the event loop; the benchmark turns it until they have.
static void waitForProbes(const PerformanceViewModel& vm)
{
    while (vm.probesRunning())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

static void BM_SamplingTick(benchmark::State& state)
{
    QTemporaryDir home;
    pointHomeAt(home.path());
    PerformanceViewModel vm;
    vm.screenShown();
    waitForProbes(vm);
    for (auto _ : state) {
        vm.updateMetrics();
        DiskPerformanceService::shared().tick();
        waitForProbes(vm);
    }
    vm.screenRemoved();
}
BENCHMARK(BM_SamplingTick)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The process list's refresh on the worker: every process read from /proc,
// the user's largest thirty named and pinned.
static void BM_ProcessListRefresh(benchmark::State& state)
{
    for (auto _ : state) {
        int kept = 0;
        for (const ProcessTable::Entry& e : ProcessMonitorService::selectEntries(ProcessTable::snapshot(), ::getuid())) {
            const QString name = ProcessTable::commandName(e);
            if (ProcessTable::open(e.pid, e.startTime))
                ++kept;
            benchmark::DoNotOptimize(name);
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_ProcessListRefresh)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
