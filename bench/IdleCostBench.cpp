// What an idle window costs: the main window on a small generated home, one
// screen shown at a time and left alone, and the processor time the whole
// process (main thread, render thread, workers) spends per second of wall
// time while nothing happens. A screen that animates out of sight or redraws
// without cause shows up here.
//
// Runs offscreen (the software renderer) unless QT_QPA_PLATFORM says
// otherwise; QT_SCALE_FACTOR=2 measures a scaled window.
#include "BenchClock.h"
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Platform/OwnerAuthentication.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <time.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

// Lets the owner in at once, so that the finder's own screen is measured.
class OpenVault : public kv::OwnerAuthenticator {
public:
    QString unavailableReason() const override { return {}; }
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override
    {
        kv::wipeSecret(password);
        QTimer::singleShot(0, context, [reply] { reply(Outcome::success); });
    }
};

// A home with a little of everything the screens list, and the window on it.
struct IdleWindow {
    QTemporaryDir home;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    QObject* content = nullptr;

    IdleWindow()
    {
        const QString h = home.path();
        pointHomeAt(h);
        const auto write = [&](const QString& rel, qint64 size) {
            const QString p = h + QLatin1Char('/') + rel;
            QDir().mkpath(p.section(QLatin1Char('/'), 0, -2));
            QFile f(p);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(int(size), 'x'));
        };
        for (int i = 0; i < 20; ++i) {
            write(QStringLiteral(".cache/app%1/data.bin").arg(i), 50'000);
            write(QStringLiteral("Documents/report-%1.txt").arg(i), 4'000);
            write(QStringLiteral("Downloads/file-%1.bin").arg(i), 200'000);
        }
        write(QStringLiteral(".local/share/Trash/files/old.bin"), 100'000);

        kv::prepareLaunch();
        // The scene graph backend the application itself would choose here
        // (the software renderer where OpenGL is only emulated).
        kv::chooseRenderer();
        kv::UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), true);
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
        window.reset(qobject_cast<QQuickWindow*>(main.create()));
        if (!window) {
            qWarning("%s", qPrintable(main.errorString()));
            return;
        }
        window->resize(1280, 746);
        window->show();
        content = window->findChild<QObject*>(QStringLiteral("contentView"));
        runEventsFor(1500);
    }
};

std::unique_ptr<IdleWindow> g_window;

void measureIdle(benchmark::State& state, int ms = 2000);

// Argument: the tab number. The screen has three seconds to finish what it
// starts on showing before it is measured.
// Shows tab `state.range(0)` in the one window of the run and gives it
// `settleMs` to settle; false (the case skipped) when there is no window.
bool showTab(benchmark::State& state, int settleMs)
{
    if (!g_window)
        g_window = std::make_unique<IdleWindow>();
    if (!g_window->content) {
        state.SkipWithError("the main window could not be built");
        return false;
    }
    g_window->content->setProperty("selectedTab", int(state.range(0)));
    runEventsFor(settleMs);
    return true;
}

void BM_IdleScreen(benchmark::State& state)
{
    if (!showTab(state, 3000))
        return;
    measureIdle(state);
}

// Each iteration: `ms` (two seconds unless told) with nothing to do.
void measureIdle(benchmark::State& state, int ms)
{
    qint64 cpuNs = 0, wallNs = 0;
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(g_window->window.get(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu0 = processCpuNs();
        runEventsFor(ms);
        const qint64 cpu = processCpuNs() - cpu0;
        const qint64 elapsed = wall.nsecsElapsed();
        cpuNs += cpu;
        wallNs += elapsed;
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    QObject::disconnect(counting);
    state.counters["cpu_pct_of_one_core"] = wallNs > 0 ? 100.0 * double(cpuNs) / double(wallNs) : 0.0;
    state.counters["frames_per_second"] = wallNs > 0 ? 1e9 * frames / double(wallNs) : 0.0;
}
// Every tab of the sidebar (there is no tab 3).
BENCHMARK(BM_IdleScreen)
    ->ArgName("tab")
    ->Arg(0)->Arg(1)->Arg(2)->DenseRange(4, 15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

// The important-items finder (13, and 15 in crypto mode) past its vault:
// its start picture in sight, moving, with nothing else to do.
void BM_IdleFinderUnlocked(benchmark::State& state)
{
    if (!showTab(state, 500))
        return;
    QQuickItem* finder = nullptr;
    for (QQuickItem* view : g_window->window->findChildren<QQuickItem*>(QStringLiteral("importantItemsView")))
        if (view->isVisible())
            finder = view;
    auto* vm = finder ? finder->property("viewModel").value<kv::ImportantItemsViewModel*>() : nullptr;
    if (!vm) {
        state.SkipWithError("no finder on the tab");
        return;
    }
    vm->setAuthenticator(std::make_shared<OpenVault>());
    vm->vault()->authenticateUser();
    vm->vault()->submitPassword(QStringLiteral("owner"));
    g_window->window->requestActivate();
    runEventsFor(3000);
    QObject* zero = finder->findChild<QObject*>(QStringLiteral("zeroStateView"));
    if (!vm->vault()->hasCryptoConsent() || !zero || !zero->property("animating").toBool()) {
        state.SkipWithError("the finder's start picture is not in sight and moving");
        return;
    }
    measureIdle(state, 60000);
}
BENCHMARK(BM_IdleFinderUnlocked)
    ->ArgName("tab")
    ->Arg(13)->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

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
    g_window.reset();
    return 0;
}
