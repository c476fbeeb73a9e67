// Times a full junk scan of a generated home holding more than 100,000 files
// in the junk locations, and the directory walks alone, to show the walker's
// share of the scan; then the same scan as the user starts it on the System
// Junk screen, with the main thread's share of the scan's time.
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Cleanup/CleanupService.h"
#include "Cleanup/JunkScanner.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

qint64 g_files = 0;

void makeFile(const QString& path, qint64 size, qint64 ageDays = 0)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (size > 0 && ::ftruncate(fd, size) != 0) {
        ::close(fd);
        return;
    }
    ::close(fd);
    if (ageDays > 0) {
        const time_t t = time(nullptr) - ageDays * 86400;
        const struct timespec ts[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, p.constData(), ts, 0);
    }
    ++g_files;
}

// `folders` folders under `root`, each with `perFolder` files spread over
// four subfolders, as caches tend to be laid out.
void makeTree(const QString& root, int folders, int perFolder, qint64 fileSize)
{
    for (int f = 0; f < folders; ++f) {
        const QString dir = root + QStringLiteral("/entry-%1").arg(f);
        for (int s = 0; s < 4; ++s)
            QDir().mkpath(dir + QStringLiteral("/sub-%1").arg(s));
        for (int i = 0; i < perFolder; ++i)
            makeFile(dir + QStringLiteral("/sub-%1/f%2.bin").arg(i % 4).arg(i), fileSize + i % 97);
    }
}

struct GeneratedHome {
    QTemporaryDir dir;
    kv::JunkLocations locations;

    GeneratedHome()
    {
        const QString h = dir.path();
        pointHomeAt(h);
        const QString caches = kv::Paths::userCaches();
        for (int a = 0; a < 40; ++a)
            makeTree(caches + QStringLiteral("/app-%1").arg(a), 10, 100, 2048);          // 40,000
        makeTree(caches + "/google-chrome/Default/Cache/Cache_Data", 20, 1000, 4096);    // 20,000
        makeTree(caches + "/mozilla/firefox/x.default/cache2", 10, 1000, 4096);           // 10,000
        makeTree(caches + "/Homebrew/downloads", 5, 1000, 8192);                          // 5,000
        for (int l = 0; l < 10; ++l)
            makeTree(kv::Paths::userLogs() + QStringLiteral("/service-%1/logs").arg(l), 4, 250, 1024);  // 10,000
        makeTree(kv::Paths::homeTrashFiles(), 30, 500, 4096);                             // 15,000
        QDir().mkpath(kv::Paths::downloads());
        for (int d = 0; d < 500; ++d)
            makeFile(kv::Paths::downloads() + QStringLiteral("/download-%1.bin").arg(d), 2'000'000, d % 200);
        locations = kv::JunkLocations::current();
        locations.trashFolders = {kv::Paths::homeTrashFiles()};
        locations.applications = h + "/Applications";
        locations.useAptCache(h + "/var/cache/apt/archives");
    }

    static GeneratedHome& shared()
    {
        static GeneratedHome home;
        return home;
    }
};

void BM_FullJunkScan(benchmark::State& state)
{
    GeneratedHome& home = GeneratedHome::shared();
    qint64 items = 0;
    for (auto _ : state) {
        items = 0;
        kv::JunkScanner scanner(home.locations, [&](const kv::CleanableItem&) { ++items; }, {});
        scanner.run();
        benchmark::DoNotOptimize(items);
    }
    state.counters["files"] = double(g_files);
    state.counters["items"] = double(items);
}
BENCHMARK(BM_FullJunkScan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same directory walks the scan makes, without anything else.
void BM_WalksOnly(benchmark::State& state)
{
    GeneratedHome& home = GeneratedHome::shared();
    QStringList roots;
    QStringList folders = {home.locations.caches, home.locations.trashFolders.front()};
    for (int l = 0; l < 10; ++l)
        folders << home.locations.logs + QStringLiteral("/service-%1/logs").arg(l);
    for (const QString& folder : folders)
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            roots << kv::Paths::join(folder, name);
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& r : roots)
            total += kv::FileWalker::logicalSize(r);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_WalksOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

qint64 threadCpuNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The main window at the System Junk screen, shown (offscreen), built once.
struct JunkScreen {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    kv::CleanupService* service = nullptr;

    JunkScreen()
    {
        kv::prepareLaunch();
        kv::UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), true);
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
        window.reset(qobject_cast<QQuickWindow*>(main.create()));
        if (!window) {
            qWarning("%s", qPrintable(main.errorString()));
            return;
        }
        window->resize(1600, 1000);
        window->show();
        window->findChild<QObject*>(QStringLiteral("contentView"))->setProperty("selectedTab", 1);
        QElapsedTimer t;
        t.start();
        QObject* view = nullptr;
        while (!(view = window->findChild<QObject*>(QStringLiteral("cleanupView"))) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (view)
            service = qvariant_cast<kv::CleanupService*>(view->property("cleanupService"));
    }
};

// Built on first use and gone before the application object.
std::unique_ptr<JunkScreen> g_screen;

// A scan started from the System Junk screen. While it runs the main thread
// takes the found items over, updates the header and draws the spinner; when
// it ends the screen builds its result list. Counted apart: the main thread's
// processor time while the scan runs (until the last items are listed) and
// its share of that wall time, then the time spent showing the results.
void BM_ScanOnTheJunkScreen(benchmark::State& state)
{
    GeneratedHome::shared();
    if (!g_screen)
        g_screen = std::make_unique<JunkScreen>();
    JunkScreen& screen = *g_screen;
    if (!screen.service) {
        state.SkipWithError("the System Junk screen could not be built");
        return;
    }
    qint64 scanCpuNs = 0, scanWallNs = 0, showCpuNs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer wall;
        qint64 cpu0 = 0, lastItemsCpu = 0, lastItemsWall = 0;
        // Connected after the screen's own handlers: they have run when this one does.
        const auto items = QObject::connect(screen.service, &kv::CleanupService::itemsChanged, [&] {
            lastItemsCpu = threadCpuNs();
            lastItemsWall = wall.nsecsElapsed();
        });
        QObject::connect(screen.service, &kv::CleanupService::scanFinished, &loop, &QEventLoop::quit);
        wall.start();
        cpu0 = threadCpuNs();
        screen.service->scanForCleanableItems();
        loop.exec();
        QCoreApplication::processEvents();
        const qint64 end = threadCpuNs();
        QObject::disconnect(items);
        scanCpuNs += lastItemsCpu - cpu0;
        scanWallNs += lastItemsWall;
        showCpuNs += end - lastItemsCpu;
        state.SetIterationTime(double(lastItemsWall) / 1e9);
    }
    const double n = double(state.iterations());
    state.counters["items"] = double(screen.service->itemCount());
    state.counters["main_cpu_ms"] = double(scanCpuNs) / 1e6 / n;
    state.counters["main_share_pct"] = scanWallNs > 0 ? 100.0 * double(scanCpuNs) / double(scanWallNs) : 0.0;
    state.counters["results_shown_ms"] = double(showCpuNs) / 1e6 / n;
}
BENCHMARK(BM_ScanOnTheJunkScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    g_screen.reset();
    return 0;
}
