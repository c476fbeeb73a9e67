// The window thread's longest block during each decision of the swipe
// review, with 20,000 reviewed paths remembered: keep, trash, undo of a
// trash, a sort on one file system, a sort of a 100 MB file from a tmpfs
// (/dev/shm) into the home folder on the work disk, and a link of a 20 MB
// file onto a tmpfs. Each decision is timed from the call until it has
// landed (and 20 ms after), as the longest single pass of the event loop;
// the table gives the median, the 99th percentile and the worst per kind.
//
//   build/bench/flickdeck_decision_bench [reps]
//
// Run it from a folder on the work disk (the home folder is made there).
#include "BenchHome.h"
#include "Flickdeck/FlickdeckService.h"
#include "Flickdeck/ReviewedFilesStore.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/SystemSound.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray chunk(1 << 20, 'k');
    for (qint64 left = size; left > 0; left -= chunk.size())
        f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
}

qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The window thread's time spent in one pass, on a machine shared with
// other work: the wall-clock time also counts the moments the system gave
// the processor to another thread; the processor time only what ran here.
struct Block {
    double wallMs = 0;
    double cpuMs = 0;
};

// The longest pass of the event loop, from `start` until `done` holds and
// 20 ms more.
Block longestBlock(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = threadCpuNs();
    start();
    qint64 worst = t.nsecsElapsed();
    qint64 worstCpu = threadCpuNs() - cpu0;
    qint64 doneAt = -1;
    for (;;) {
        const qint64 before = t.nsecsElapsed();
        const qint64 cpuBefore = threadCpuNs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 after = t.nsecsElapsed();
        worst = std::max(worst, after - before);
        worstCpu = std::max(worstCpu, threadCpuNs() - cpuBefore);
        if (doneAt < 0 && done())
            doneAt = after;
        if (doneAt >= 0 && after - doneAt > 20'000'000)
            break;
        if (after > 120'000'000'000LL)
            break;
    }
    return {double(worst) / 1e6, double(worstCpu) / 1e6};
}

struct Row {
    const char* kind;
    QList<Block> blocks;
    QList<double> wall() const
    {
        QList<double> v;
        for (const Block& b : blocks)
            v << b.wallMs;
        return v;
    }
    QList<double> cpu() const
    {
        QList<double> v;
        for (const Block& b : blocks)
            v << b.cpuMs;
        return v;
    }
};

double percentile(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype i = std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    QTemporaryDir home(QDir::currentPath() + "/kv-decision-bench-XXXXXX");
    QTemporaryDir shm(QStringLiteral("/dev/shm/kv-decision-bench-XXXXXX"));
    if (!home.isValid() || !shm.isValid()) {
        std::fprintf(stderr, "cannot make the bench folders\n");
        return 1;
    }
    pointHomeAt(home.path());
    kv::SystemSound::setPlayer([](const QString&) {});

    // 20,000 reviewed paths from earlier runs.
    {
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += kv::ReviewedFilesStore::encodeLine('+', home.path() + QStringLiteral("/Old/reviewed-%1.jpg").arg(i));
        QDir().mkpath(QFileInfo(kv::ReviewedFilesStore::defaultPath()).absolutePath());
        QFile f(kv::ReviewedFilesStore::defaultPath());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    double decodeMs = 0, coldDecodeMs = 0;
    {
        QFile f(kv::ReviewedFilesStore::defaultPath());
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        QElapsedTimer t;
        t.start();
        const QSet<QString> set = kv::ReviewedFilesStore::decode(bytes);
        coldDecodeMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        const QSet<QString> again = kv::ReviewedFilesStore::decode(bytes);
        decodeMs = double(t.nsecsElapsed()) / 1e6;
    }
    kv::UserDefaults::standard().contains(QStringLiteral("tetherfoldTarget"));   // the settings file is read once before
    QElapsedTimer started;
    started.start();
    kv::FlickdeckService engine;
    const double startMs = double(started.nsecsElapsed()) / 1e6;

    auto load = [&](const QStringList& paths) {
        bool done = false;
        engine.loadManualQueue(paths, [&] { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    auto settled = [&] { return !engine.isDecisionPending(); };

    QList<Row> rows;
    auto decideAll = [&](const char* kind, kv::FlickdeckAction action, const QString& folder, const char* ext,
                         qint64 size, int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths << QStringLiteral("%1/%2-%3.%4").arg(folder, QString::fromLatin1(kind)).arg(i).arg(QLatin1String(ext));
            writeFile(paths.last(), size);
        }
        load(paths);
        Row row{kind, {}};
        while (!engine.queue().isEmpty()) {
            const kv::FlickdeckFile top = engine.queue().first();
            row.blocks << longestBlock([&] { engine.performAction(action, top); }, settled);
        }
        rows << row;
    };

    decideAll("keep", kv::FlickdeckAction::keep, home.path() + "/Keep", "bin", 150000, reps);
    decideAll("trash", kv::FlickdeckAction::trash, home.path() + "/Bin", "bin", 150000, reps);
    {
        Row row{"undo of a trash", {}};
        for (int i = 0; i < reps && engine.undoCount() > 0; ++i)
            row.blocks << longestBlock([&] { engine.undoLastAction(); }, settled);
        rows << row;
    }
    decideAll("sort, one file system", kv::FlickdeckAction::tidyloom, home.path() + "/Camera", "jpg", 150000, reps);
    decideAll("sort, 100 MB from a tmpfs", kv::FlickdeckAction::tidyloom, shm.path(), "mov", 100'000'000,
              std::max(3, reps / 20));

    // Links onto a tmpfs: the link service's own work lands later.
    {
        const QString target = shm.path() + "/Target";
        QDir().mkpath(target);
        kv::UserDefaults::standard().setValue(QStringLiteral("tetherfoldTarget"), target);
        QStringList paths;
        for (int i = 0; i < std::max(3, reps / 20); ++i) {
            paths << home.path() + QStringLiteral("/Movies/link-%1.mov").arg(i);
            writeFile(paths.last(), 20'000'000);
        }
        load(paths);
        Row row{"link, 20 MB onto a tmpfs", {}};
        while (!engine.queue().isEmpty()) {
            const kv::FlickdeckFile top = engine.queue().first();
            const int before = engine.tetherfolded();
            row.blocks << longestBlock([&] { engine.performAction(kv::FlickdeckAction::tetherfold, top); }, [&] {
                return engine.tetherfolded() > before || engine.lastActionFeedback().startsWith(QStringLiteral("❌"));
            });
            if (engine.tetherfolded() == before) {
                std::fprintf(stderr, "link failed: %s\n", qPrintable(engine.lastActionFeedback()));
                break;
            }
        }
        rows << row;
    }
    engine.waitForFileWork();
    kv::LinkService::shared().waitForIdle();

    std::printf("Decoding %d reviewed paths: %.2f ms the first time in the process, %.2f ms the second; engine start "
                "with them: %.2f ms\n\n",
                20000, coldDecodeMs, decodeMs, startMs);
    std::printf("| Decision | Count | Wall median (ms) | Wall p99 (ms) | Wall worst (ms) | CPU median (ms) | CPU p99 "
                "(ms) | CPU worst (ms) |\n|---|---|---|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %lld | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", r.kind, qlonglong(r.blocks.size()),
                    percentile(r.wall(), 0.5), percentile(r.wall(), 0.99), percentile(r.wall(), 1.0),
                    percentile(r.cpu(), 0.5), percentile(r.cpu(), 0.99), percentile(r.cpu(), 1.0));
    return 0;
}
