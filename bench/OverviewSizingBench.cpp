// Sizes one generated tree of 200,000 files the way the disk breakdown does
// (the parallel walker behind getFolderSize) and with `du -sk`, in one run,
// so the two can be compared on the same cache state.
//
//   build/bench/overview_sizing_bench [--benchmark_repetitions=N]
#include "Overview/DiskBreakdown.h"
#include "Platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The product, 2000 × 100 = 200,000, is also what both benchmarks report as their "files" counter.
constexpr int kFolders = 2000;
constexpr int kFilesPerFolder = 100;

// The first call builds the tree and later calls return the same path, so both benchmarks measure
// identical files. The static QTemporaryDir keeps the tree on disk until the program exits.
QString tree()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        char buf[8192];
        std::fill(std::begin(buf), std::end(buf), 'k');
        for (int d = 0; d < kFolders; ++d) {
            // Fifty leaf folders share a parent, which makes 40 parents; d = 123 gives d2/e123.
            const QString folder = QStringLiteral("%1/d%2/e%3").arg(dir.path()).arg(d / 50).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const QByteArray path = QFile::encodeName(QStringLiteral("%1/f%2").arg(folder).arg(f));
                const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                // Sizes run from 1 to 8192 bytes, so no write asks for more than buf holds; d = 2,
                // f = 3 gives 1 + 313 = 314 bytes.
                if (fd >= 0) {
                    (void)!::write(fd, buf, static_cast<size_t>(1 + (d * 131 + f * 17) % sizeof(buf)));
                    ::close(fd);
                }
            }
        }
    }
    return dir.path();
}

void BM_BreakdownGetFolderSize(benchmark::State& state)
{
    const QString root = tree();
    qint64 bytes = 0;
    for (auto _ : state) {
        const kv::FolderSize size = kv::DiskBreakdown::getFolderSize(root, std::chrono::minutes(5));
        bytes = size.bytes;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["files"] = kFolders * kFilesPerFolder;
}

void BM_DuSk(benchmark::State& state)
{
    const QString root = tree();
    qint64 bytes = 0;
    for (auto _ : state) {
        const kv::ProcessResult r = kv::runProcess(QStringLiteral("du"), {QStringLiteral("-sk"), root}, 300000);
        // du prints kibibytes, a tab, then the path, so "1234\t/tmp/x" becomes 1,263,616 bytes.
        // Output that does not start with a number yields 0.
        bytes = r.standardOutput.split('\t').value(0).toLongLong() * 1024;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["files"] = kFolders * kFilesPerFolder;
}

// Wall time is needed here because the work happens in other threads or in the du process, which
// the main thread's processor time would miss.
BENCHMARK(BM_BreakdownGetFolderSize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DuSk)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "generating %d files...\n", kFolders * kFilesPerFolder);
    // Building the tree here keeps its creation out of the first benchmark's time.
    tree();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
