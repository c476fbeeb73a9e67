// The finder's screen with a big result list, in the main window: a home of
// 100,000 found documents, a search that finds 20,000 of them ("alpha") or
// all of them ("passport").
//
//   show:     from the end of the search to the first frame of the results,
//             and the longest time the window's thread did not answer while
//             the results arrived (stall_ms)
//   comeBack: from choosing the finder again, after the dashboard, to its
//             first frame (the screen starts over; the engine keeps the results)
// with resident memory after each (rss_MB), the rows the list made
// (delegates) and, at the end, resident memory back on the dashboard.
//
//   build/bench/finder_screen_bench [--benchmark_filter=...]
//
// Draws offscreen with the software renderer unless QT_QPA_PLATFORM or
// QT_QUICK_BACKEND say otherwise.
#include "BenchClock.h"
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Models/Screens.h"
#include "Platform/OwnerAuthentication.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

constexpr int kAlphaFiles = 20'000;
constexpr int kAllFiles = 100'000;

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

bool waitFor(const std::function<bool()>& done, int ms = 600'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        runEventsFor(5);
    }
    return true;
}

// Returns once the window has drawn a frame after this call.
void waitForFrame(QQuickWindow* window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

// Empty documents in folders of 500: the first kAlphaFiles named for both
// searches, the rest for "passport" only.
void generateHome(const QString& home)
{
    for (int i = 0; i < kAllFiles; ++i) {
        const QString folder = home + QStringLiteral("/Documents/scans%1").arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        QFile f(folder + (i < kAlphaFiles ? QStringLiteral("/alpha passport %1.txt") : QStringLiteral("/passport copy %1.txt")).arg(i));
        f.open(QIODevice::WriteOnly);
    }
}

// Lets the finder's vault open without a password.
class OpenDoor : public kv::OwnerAuthenticator {
public:
    QString unavailableReason() const override { return {}; }
    void evaluate(QByteArray, QObject* context, std::function<void(Outcome)> reply) override
    {
        QTimer::singleShot(0, context, [reply] { reply(Outcome::success); });
    }
};

struct Window {
    std::unique_ptr<QQuickWindow> window;
    QObject* content = nullptr;

    QQuickItem* find(const QString& name) const
    {
        QList<QQuickItem*> items{window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            if (item->objectName() == name)
                return item;
            items.append(item->childItems());
        }
        return nullptr;
    }
    kv::ImportantItemsViewModel* finder() const
    {
        QQuickItem* view = find(QStringLiteral("importantItemsView"));
        return view ? view->property("viewModel").value<kv::ImportantItemsViewModel*>() : nullptr;
    }
    // Lines the shown result list has made.
    int delegates() const
    {
        QQuickItem* list = find(QStringLiteral("finderResultList"));
        return list ? list->property("linesMade").toInt() : 0;
    }
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        waitForFrame(window.get());
    }
};
Window* g_window = nullptr;
double g_longestStallMs = 0;

int finderTab() { return kv::Screens::tab(kv::Screen::importantItems); }

void unlock(kv::ImportantItemsViewModel* vm)
{
    if (vm->vault()->hasCryptoConsent())
        return;
    vm->setAuthenticator(std::make_shared<OpenDoor>());
    vm->vault()->authenticateUser();
    vm->vault()->submitPassword(QStringLiteral("bench"));
    waitFor([vm] { return vm->vault()->hasCryptoConsent(); });
    runEventsFor(400);  // the vault's fade
}

// Searches for `query` on the finder as shown; the results are laid out
// and drawn when it returns. Returns the seconds from the search's end to
// that frame.
double search(const QString& query, int expected)
{
    Window& w = *g_window;
    kv::ImportantItemsViewModel* vm = w.finder();
    unlock(vm);
    vm->newScan();
    waitForFrame(w.window.get());
    QElapsedTimer clock;
    QObject::connect(vm, &kv::ImportantItemsViewModel::showResultsChanged, vm, [&clock] { clock.start(); },
                     Qt::SingleShotConnection);
    vm->setUserQuery(query);
    vm->submitSearch();
    // The window's thread answers every few milliseconds while it waits;
    // the longest gap is how long the results' arrival froze it.
    QElapsedTimer tick;
    tick.start();
    if (!waitFor([&] {
            g_longestStallMs = std::max(g_longestStallMs, double(tick.restart()));
            return vm->showResults() && !vm->isScanning();
        }))
        return -1;
    waitForFrame(w.window.get());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (vm->results()->resultCount() != expected)
        std::fprintf(stderr, "search \"%s\" found %d, not %d\n", qPrintable(query), vm->results()->resultCount(), expected);
    return seconds;
}

QString queryFor(int results) { return results == kAlphaFiles ? QStringLiteral("alpha") : QStringLiteral("passport"); }

void BM_FinderShowsResults(benchmark::State& state)
{
    const int results = int(state.range(0));
    g_window->showTab(finderTab());
    g_longestStallMs = 0;
    for (auto _ : state)
        state.SetIterationTime(search(queryFor(results), results));
    state.counters["stall_ms"] = g_longestStallMs;
    state.counters["rss_MB"] = residentMb();
    state.counters["delegates"] = g_window->delegates();
    state.counters["results"] = g_window->finder()->results()->resultCount();
}
BENCHMARK(BM_FinderShowsResults)->Arg(kAlphaFiles)->Arg(kAllFiles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FinderComesBack(benchmark::State& state)
{
    const int results = int(state.range(0));
    Window& w = *g_window;
    w.showTab(finderTab());
    search(queryFor(results), results);
    for (auto _ : state) {
        w.showTab(0);
        runEventsFor(300);
        QElapsedTimer clock;
        clock.start();
        w.content->setProperty("selectedTab", finderTab());
        waitForFrame(w.window.get());
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["rss_MB"] = residentMb();
    state.counters["delegates"] = w.delegates();
    // Back on the dashboard, once the finder's memory is given back.
    w.showTab(0);
    runEventsFor(2500);
    state.counters["dashboard_rss_MB"] = residentMb();
}
BENCHMARK(BM_FinderComesBack)->Arg(kAlphaFiles)->Arg(kAllFiles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessAsked();
    QTemporaryDir home;
    pointHomeAt(home.path());
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    generateHome(home.path());

    QQuickStyle::setStyle(QStringLiteral("Basic"));
    kv::prepareLaunch();
    kv::UserDefaults::standard().setValue(kv::SettingsKeys::hasCompletedSetup, true);
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    Window window;
    window.window.reset(qobject_cast<QQuickWindow*>(main.create()));
    if (!window.window) {
        std::fprintf(stderr, "%s\n", qPrintable(main.errorString()));
        return 1;
    }
    window.window->resize(1280, 728);
    window.window->show();
    window.content = window.window->findChild<QObject*>(QStringLiteral("contentView"));
    if (!window.content)
        return 1;
    runEventsFor(1000);
    g_window = &window;
    std::printf("resident on the dashboard at start: %.1f MB\n", residentMb());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window.window.reset();
    return 0;
}
