// What the swipe review's level-complete celebration costs: the processor
// time of the whole process (main thread, render thread, workers) per second
// of wall time, and the frames drawn, while the game waits, while the
// celebration's fireworks play, over the minute after, and with the window
// hidden while they would play. Run by scripts/bench-flickdeck-celebration.sh
// under Xvfb; runs offscreen (the software renderer) when no display is set.
#include "BenchClock.h"
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Flickdeck/FlickdeckService.h"
#include "Platform/SystemSound.h"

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
#include <cstdio>
#include <cstdlib>
#include <time.h>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

int g_frames = 0;

void measure(const char* phase, int ms)
{
    const int frames0 = g_frames;
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu0 = processCpuNs();
    runEventsFor(ms);
    const double cpu = double(processCpuNs() - cpu0);
    const double elapsed = double(wall.nsecsElapsed());
    std::printf("%-44s %6.1f %% of one core, %4d frames in %.1f s\n", phase, 100.0 * cpu / elapsed,
                g_frames - frames0, elapsed / 1e9);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir dir;
    pointHomeAt(dir.path());
    const QString file = dir.filePath("notes.bin");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(300'000, 'x'));
    }

    kv::prepareLaunch();
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    auto& svc = kv::FlickdeckService::shared();
    kv::SystemSound::setPlayer([](const QString&) {});
    svc.setVoiceFeedbackEnabled(false);
    bool loaded = false;
    svc.loadManualQueue({file}, [&] { loaded = true; });
    while (!loaded)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);

    QQuickWindow window;
    window.resize(1366, 768);
    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nFlickdeckView { anchors.fill: parent }\n", QUrl());
    auto* item = qobject_cast<QQuickItem*>(comp.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    QObject::connect(&window, &QQuickWindow::frameSwapped, [] { ++g_frames; });
    window.show();
    runEventsFor(3000);

    measure("game shown, nothing happening", 4000);
    svc.setDemoForceVictory(true);
    measure("celebration, first 4 s (fireworks play)", 4000);
    // KV_CELEBRATION_MS=<ms> shortens the long phase, for a quick look.
    const int longPhase = qEnvironmentVariableIntValue("KV_CELEBRATION_MS");
    measure("celebration, the next 60 s (bursts go on)", longPhase > 0 ? longPhase : 60000);
    // KV_CELEBRATION_SHOT=<file.png> keeps a picture of it, to look at.
    if (const QString shot = qEnvironmentVariable("KV_CELEBRATION_SHOT"); !shot.isEmpty())
        window.grabWindow().save(shot);

    // A second celebration, shown while the window is hidden.
    item->setProperty("showingLevelComplete", false);
    runEventsFor(1000);
    window.hide();
    svc.setDemoForceVictory(true);
    measure("celebration, window hidden, first 4 s", 4000);
    std::_Exit(0);
}
