// What a material costs: a window of text with a 400 x 320 material over
// its middle (the update check's heads-up material), the processor time the
// whole process spends per second of wall time while everything is still,
// and while a square moves behind the material at the display's frame rate,
// against the same window without the material.
//
// The renderer is the one the application would choose here (the software
// renderer, with its dense fill, where OpenGL is only emulated);
// QT_QUICK_BACKEND=rhi forces Qt's OpenGL renderer and so the blur.
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include "BenchClock.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <time.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace {

const char* const scene = R"qml(
import QtQuick
import Kestrelvault
Window {
    width: 800; height: 600
    color: Theme.windowBackground
    property bool material: false
    property bool moving: false
    Item {
        id: behind
        anchors.fill: parent
        Column {
            Repeater {
                model: 28
                Text {
                    required property int index
                    textFormat: Text.PlainText
                    text: "Line " + index + " of the text that lies behind the material and must not read through it"
                    color: Theme.white
                    font: Theme.font(Theme.bodySize)
                }
            }
        }
        Rectangle {
            width: 60; height: 60; y: 270; color: Theme.orange
            NumberAnimation on x { running: moving; from: 150; to: 590; duration: 2000; loops: Animation.Infinite }
        }
    }
    VisualEffectView {
        visible: material
        anchors.centerIn: parent
        width: 400; height: 320
        radius: 12
        material: "hudWindow"
        backdrop: behind
    }
}
)qml";

struct MaterialWindow {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // Frames drawn, counted on whichever thread renders.
    std::atomic<qint64> frames{0};
    MaterialWindow()
    {
        kv::chooseRenderer();
        kv::registerQmlTypes();
        kv::configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData(scene, QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qWarning("%s", qPrintable(component.errorString()));
        else {
            QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [this] { ++frames; },
                             Qt::DirectConnection);
            window->show();
        }
    }
};
std::unique_ptr<MaterialWindow> g_window;

// Arguments: the material shown (0 or 1), something moving behind (0 or 1).
void BM_Material(benchmark::State& state)
{
    if (!g_window)
        g_window = std::make_unique<MaterialWindow>();
    if (!g_window->window) {
        state.SkipWithError("the window could not be built");
        return;
    }
    g_window->window->setProperty("material", state.range(0) != 0);
    g_window->window->setProperty("moving", state.range(1) != 0);
    runEventsFor(1500);
    qint64 cpuNs = 0, wallNs = 0;
    const qint64 frames0 = g_window->frames;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu0 = processCpuNs();
        runEventsFor(5000);
        cpuNs += processCpuNs() - cpu0;
        const qint64 elapsed = wall.nsecsElapsed();
        wallNs += elapsed;
        state.SetIterationTime(double(elapsed) / 1e9);
    }
    const qint64 frames = g_window->frames - frames0;
    state.counters["cpu_pct_of_one_core"] = wallNs > 0 ? 100.0 * double(cpuNs) / double(wallNs) : 0.0;
    state.counters["frames_per_s"] = wallNs > 0 ? double(frames) * 1e9 / double(wallNs) : 0.0;
    state.counters["cpu_ms_per_frame"] = frames > 0 ? double(cpuNs) / 1e6 / double(frames) : 0.0;
    state.SetLabel(g_window->window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                       ? "software renderer, dense fill"
                       : "hardware renderer, blur");
}
BENCHMARK(BM_Material)
    ->ArgNames({"material", "moving"})
    ->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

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
