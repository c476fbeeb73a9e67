// The shared file walker on a generated tree of 1,000,000 files, against its
// floor (a bare parallel getdents64 + statx loop in C, bare_walk.c), du -sk and
// gdu, in one run on the same cache state; plus the scans that ride on it.
//
//   build/bench/walk_bench --tree=/work/tmp-bench/walk [--files=1000000] [benchmark flags]
//
// The tree is generated on the first run (empty sparse files, so it takes
// inodes but hardly any blocks) and reused afterwards; delete it when done.
#include "Overview/DiskExplorerViewModel.h"
#include "Scanners/BigFileScan.h"
#include "Scanners/DuplicateEngine.h"
#include "Files/FileWalker.h"
#include "Platform/Process.h"

#include "bare_walk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// CPU time of every thread of the process, so that the per-entry cost shows
// even when other work on the machine stretches the wall time.
double processCpuMs()
{
    struct rusage ru;
    ::getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Reports the process CPU time per iteration as the counter "cpu_ms".
struct CpuCounter {
    benchmark::State& state;
    double start = processCpuMs();
    ~CpuCounter() { state.counters["cpu_ms"] = (processCpuMs() - start) / double(std::max<int64_t>(1, state.iterations())); }
};

QString g_tree;
qint64 g_files = 1'000'000;

// 10 top folders, each with 100 folders of 10 folders of 100 files: 1,000
// files per leaf group, 11,111 folders in all for a million files. A few
// files are big (sparse), so a big-file scan has something to find.
void generate(const QString& root, qint64 files)
{
    const qint64 leaves = (files + 99) / 100;
    qint64 made = 0;
    for (qint64 leaf = 0; leaf < leaves && made < files; ++leaf) {
        const QString folder = QStringLiteral("%1/top%2/mid%3/leaf%4").arg(root).arg(leaf % 10).arg(leaf / 10 % 100).arg(leaf);
        QDir().mkpath(folder);
        for (int f = 0; f < 100 && made < files; ++f, ++made) {
            const QByteArray path = QFile::encodeName(QStringLiteral("%1/file%2.dat").arg(folder).arg(f));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                continue;
            const off_t size = made % 997 == 0 ? off_t(150'000'000) + made : off_t(made % 8192);
            (void)!::ftruncate(fd, size);
            ::close(fd);
        }
    }
    QFile marker(root + QStringLiteral("/.generated"));
    if (marker.open(QIODevice::WriteOnly))
        marker.write(QByteArray::number(files));
}

void BM_BareLoop(benchmark::State& state)
{
    CpuCounter cpu{state};
    const QByteArray root = QFile::encodeName(g_tree);
    const int threads = kv::FileWalker::threadCount({});
    bare_walk_result r{};
    for (auto _ : state) {
        r = bare_walk(root.constData(), threads);
        benchmark::DoNotOptimize(r);
    }
    state.counters["files"] = double(r.files);
}

void BM_FileWalker(benchmark::State& state)
{
    CpuCounter cpu{state};
    kv::WalkTotals t;
    for (auto _ : state) {
        t = kv::FileWalker::walk(g_tree);
        benchmark::DoNotOptimize(t);
    }
    state.counters["files"] = double(t.files);
}

// What a scan pays: a callback per entry that reads its name and size.
void BM_FileWalkerVisitEveryEntry(benchmark::State& state)
{
    CpuCounter cpu{state};
    kv::WalkOptions o;
    o.entryPaths = false;
    struct alignas(64) Sum {
        qint64 bytes = 0;
    };
    std::vector<Sum> perWorker(size_t(kv::FileWalker::threadCount(o)));
    o.visitConcurrent = [&](const kv::WalkEntry& e, int worker) {
        if (e.isRegular && e.name.size() > 0)
            perWorker[size_t(worker)].bytes += e.logicalSize;
    };
    for (auto _ : state) {
        kv::FileWalker::walk(g_tree, o);
        benchmark::DoNotOptimize(perWorker.data());
    }
}

// The Big Files scan at its default minimum (100 MB): every entry passes
// through its filters, a thousand files are listed.
void BM_BigFileScan(benchmark::State& state)
{
    CpuCounter cpu{state};
    qint64 found = 0;
    for (auto _ : state) {
        found = kv::BigFileScan::scanDirectory(g_tree, 100'000'000, false).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// The duplicate engine at the Duplicate Finder's default minimum (1 MB):
// the walk and the collection by size; no two big files share a size here.
void BM_DuplicateScan(benchmark::State& state)
{
    CpuCounter cpu{state};
    kv::DuplicateEngine::Options o;
    o.minSize = 1'000'000;
    qint64 found = 0;
    for (auto _ : state) {
        found = kv::DuplicateEngine::find(g_tree, o).filesFound;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// The explorer sizing the tree's top level: one walk attributing every
// entry to its top folder.
void BM_ExplorerLevel(benchmark::State& state)
{
    CpuCounter cpu{state};
    for (auto _ : state) {
        auto entries = kv::DiskExplorerViewModel::scanLevel(g_tree);
        benchmark::DoNotOptimize(entries);
    }
}

// The same level sized the old way: one walk per top folder, in turn.
void BM_ExplorerLevelWalkPerChild(benchmark::State& state)
{
    CpuCounter cpu{state};
    const QStringList children = QDir(g_tree).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& c : children)
            total += kv::FileWalker::allocatedSize(g_tree + QLatin1Char('/') + c);
        benchmark::DoNotOptimize(total);
    }
}

void runTool(benchmark::State& state, const QString& program, const QStringList& args)
{
    QTemporaryDir toolHome;   // gdu reads its settings from HOME
    qputenv("HOME", QFile::encodeName(toolHome.path()));
    for (auto _ : state) {
        const kv::ProcessResult r = kv::runProcess(program, args, 600000);
        if (!r.succeeded())
            state.SkipWithError(qPrintable(program + QStringLiteral(" failed")));
    }
}

void BM_DuSk(benchmark::State& state) { runTool(state, QStringLiteral("du"), {QStringLiteral("-sk"), g_tree}); }
void BM_Gdu(benchmark::State& state)
{
    runTool(state, QStringLiteral("gdu"), {QStringLiteral("-npsc"), g_tree});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--tree="))
            g_tree = QString::fromLocal8Bit(a.mid(7));
        else if (a.startsWith("--files="))
            g_files = a.mid(8).toLongLong();
        else
            rest.push_back(argv[i]);
    }
    if (g_tree.isEmpty()) {
        std::fprintf(stderr, "usage: walk_bench --tree=<folder> [--files=N] [benchmark flags]\n");
        return 2;
    }
    if (!QFile::exists(g_tree + QStringLiteral("/.generated"))) {
        std::fprintf(stderr, "generating %lld files under %s...\n", g_files, qPrintable(g_tree));
        generate(g_tree, g_files);
    }
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    for (auto* b : {benchmark::RegisterBenchmark("BM_BareLoop", BM_BareLoop),
                    benchmark::RegisterBenchmark("BM_FileWalker", BM_FileWalker),
                    benchmark::RegisterBenchmark("BM_FileWalkerVisitEveryEntry", BM_FileWalkerVisitEveryEntry),
                    benchmark::RegisterBenchmark("BM_BigFileScan", BM_BigFileScan),
                    benchmark::RegisterBenchmark("BM_DuplicateScan", BM_DuplicateScan),
                    benchmark::RegisterBenchmark("BM_ExplorerLevel", BM_ExplorerLevel),
                    benchmark::RegisterBenchmark("BM_ExplorerLevelWalkPerChild", BM_ExplorerLevelWalkPerChild),
                    benchmark::RegisterBenchmark("BM_DuSk", BM_DuSk),
                    benchmark::RegisterBenchmark("BM_Gdu", BM_Gdu)})
        b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
