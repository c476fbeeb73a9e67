// The swipe review's folder queue on a generated folder of 100,000 files:
//   - BM_FirstCard: many files qualify; the queue (and so the first card)
//     is published once 50 are found, long before the folder is read;
//   - BM_QueueOfWholeFolder: only 50 files qualify and lie anywhere, so the
//     whole folder is walked once;
//   - BM_WalkOnly: the shared walker alone over the same folder, the floor.
//
//   build/bench/flickdeck_scan_bench
#include "Flickdeck/FlickdeckService.h"
#include "Files/FileWalker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

// 100 folders of 1,000 files; every `everyNth` file is 150 KB (sparse), the
// rest a few bytes.
QString tree(const QString& name, int everyNth)
{
    const QString root = dir().filePath(name);
    if (QDir(root).exists())
        return root;
    int n = 0;
    for (int d = 0; d < 100; ++d) {
        const QString folder = QStringLiteral("%1/d%2").arg(root).arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < 1000; ++f, ++n) {
            const QByteArray path = QStringLiteral("%1/f%2.jpg").arg(folder).arg(f).toLocal8Bit();
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            if (fd < 0)
                continue;
            if (n % everyNth == everyNth - 1)
                (void)::ftruncate(fd, 150000);
            else
                (void)::write(fd, "x", 1);
            ::close(fd);
        }
    }
    return root;
}

void runScan(benchmark::State& state, const QString& root)
{
    kv::FlickdeckService engine;
    for (auto _ : state) {
        bool done = false;
        engine.scanForFiles(root, true, true, [&] { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(engine.queue().size());
    }
    state.counters["cards"] = double(engine.queue().size());
}

void BM_FirstCard(benchmark::State& state) { runScan(state, tree("common", 10)); }
void BM_QueueOfWholeFolder(benchmark::State& state) { runScan(state, tree("rare", 2000)); }
void BM_WalkOnly(benchmark::State& state)
{
    const QString root = tree("rare", 2000);
    for (auto _ : state) {
        kv::WalkOptions o;
        o.skipHidden = true;
        o.entryPaths = false;
        qint64 big = 0;
        o.visit = [&](const kv::WalkEntry& e) { big += e.isRegular && e.logicalSize > 100000; };
        benchmark::DoNotOptimize(kv::FileWalker::walk(root, o).files);
        benchmark::DoNotOptimize(big);
    }
}

BENCHMARK(BM_FirstCard)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueueOfWholeFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
