// Frames of the swipe review while a card is dragged, with a PDF and a video
// on the stack (their previews load meanwhile). Run under a real display
// (Xvfb): it drags the top card in 120 pointer steps of one frame each and
// counts the frame intervals longer than 1.5 refresh periods.
//
//   DISPLAY=:15 build/bench/flickdeck_frame_bench
#include "BenchHome.h"
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Flickdeck/FlickdeckService.h"
#include "ImportantItems/ArchiveListing.h"
#include "Platform/SystemSound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    pointHomeAt(dir.path());

    const QString pdf = dir.filePath("report.pdf");
    {
        QPdfWriter w(pdf);
        QPainter p(&w);
        for (int i = 0; i < 40; ++i)
            p.drawText(100, 200 + i * 200, QStringLiteral("Quarterly report, line %1").arg(i));
    }
    // A video-sized file: its card shows the file's icon as it has no thumbnail.
    const QString video = dir.filePath("holiday.mp4");
    {
        QFile f(video);
        f.open(QIODevice::WriteOnly);
        f.resize(50'000'000);
    }

    kv::prepareLaunch();
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    auto& svc = kv::FlickdeckService::shared();
    kv::SystemSound::setPlayer([](const QString&) {});
    bool loaded = false;
    svc.loadManualQueue({pdf, video}, [&] { loaded = true; });
    while (!loaded)
        app.processEvents(QEventLoop::WaitForMoreEvents, 5);

    QQuickWindow window;
    window.resize(1280, 720);
    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nFlickdeckView { anchors.fill: parent }\n", QUrl());
    auto* item = qobject_cast<QQuickItem*>(comp.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(comp.errorString()));
        return 1;
    }
    item->setParentItem(window.contentItem());
    window.show();
    QTest::qWait(500);

    const double period = 1000.0 / (window.screen() ? window.screen()->refreshRate() : 60.0);
    QList<double> intervals;
    QElapsedTimer clock;
    clock.start();
    double last = -1;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        if (last >= 0)
            intervals << now - last;
        last = now;
    });
    const QPoint from(480, 360);
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 120; ++i) {
        QTest::mouseMove(&window, from + QPoint(int(i * 1.2), int(std::sin(i / 10.0) * 30)));
        QTest::qWait(int(period));
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(144, 0));
    QTest::qWait(600);

    int dropped = 0;
    double worst = 0;
    for (int i = 1; i < intervals.size(); ++i) {  // the first frame may carry the previews' upload
        dropped += intervals[i] > 1.5 * period;
        worst = std::max(worst, intervals[i]);
    }
    std::printf("refresh %.1f ms, frames %lld, dropped after the first %d, worst interval %.1f ms, decided: kept %d\n",
                period, qlonglong(intervals.size()), dropped, worst, svc.kept());
    std::fflush(stdout);
    // The figures are out; skip tearing down the scene and the engine.
    std::_Exit(0);
}
