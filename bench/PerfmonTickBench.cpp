// One sampling tick of the performance screen with every probe it runs:
// processor, graphics, memory, home volume, uptime, process count,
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

#include <algorithm>
#include <chrono>
#include <vector>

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

// Wall time spread of `step`, one call per iteration: the 99th percentile
// and the longest call, as counters beside the mean.
template <typename Step>
static void timeEach(benchmark::State& state, Step step)
{
    std::vector<double> us;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["p99_us"] = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))];
        state.counters["max_us"] = us.back();
    }
}

// What a live tick reads from /proc, /sys and the home volume: on the
// window's thread until it moved to a worker.
static void BM_LiveReading(benchmark::State& state)
{
    QTemporaryDir home;
    pointHomeAt(home.path());
    const std::optional<QStringList> gpuFiles = PerformanceViewModel::readLive(std::nullopt).gpuFiles;
    timeEach(state, [&] { benchmark::DoNotOptimize(PerformanceViewModel::readLive(gpuFiles)); });
}
BENCHMARK(BM_LiveReading)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// What stays on the window's thread besides a queued call: the landed
// reading written into the sample and the status strip.
static void BM_LiveTickOnWindowThread(benchmark::State& state)
{
    QTemporaryDir home;
    pointHomeAt(home.path());
    PerformanceViewModel vm;
    const PerformanceViewModel::LiveReading reading = PerformanceViewModel::readLive(std::nullopt);
    qint64 now = 0;
    vm.setClock([&] { return now; });
    timeEach(state, [&] {
        now += 1000;
        vm.applyLive(reading, now);
    });
}
BENCHMARK(BM_LiveTickOnWindowThread)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(3.0);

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
