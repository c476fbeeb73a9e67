// Renders the System Junk screen before a scan, while it runs and after it,
// offscreen, so that a person can look at the states a scan goes through.
//
//   cleanup_render <output-prefix> [--demo silicon|intel] [--clean]
//
// Writes <prefix>-before.png, <prefix>-scanning.png, <prefix>-after.png and
// <prefix>-after-end.png (the list scrolled to its end), <prefix>-confirm.png
// (the clean confirmation), <prefix>-sort-menu.png (the sort orders) and
// <prefix>-row-menu.png (a row's menu); with --clean the selection is then
// cleaned for real (point HOME at a fixture!) and <prefix>-cleaned.png written. HOME and the XDG
// folders are used as set in the environment.
#include "Cleanup/CleanupService.h"
#include "support/QmlTestSupport.h"
#include "support/ScreenRender.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

int main(int argc, char* argv[])
{
    kvtest::ScreenRender::offscreenUnlessChosen();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: cleanup_render <output-prefix> [--demo silicon|intel]\n");
        return 2;
    }
    const QString prefix = args.at(1);
    kvtest::ScreenRender::Launch launch;
    launch.setupDone = true;
    launch.demo = args.size() > 3 && args.at(2) == QLatin1String("--demo") ? args.at(3) : QString();
    const bool clean = args.contains(QStringLiteral("--clean"));

    kvtest::ScreenRender render(launch);
    QQuickWindow* window = render.openMainWindow();
    if (!window)
        return 1;
    window->resize(1280, 746);
    kvtest::ScreenRender::showTab(window, 1);
    window->show();

    int rc = 0;
    // Each picture waits until the window has come to rest; while the scan
    // runs its spinner never does, so there only the texts must rest.
    auto shot = [&](const char* name, bool spinning = false) {
        QQuickItem* content = window->contentItem();
        if (!(spinning ? kvtest::waitForTextsAtRest(content) : kvtest::waitForStill(content)))
            qWarning("%s: the window kept changing; rendering what is there", name);
        if (!kvtest::ScreenRender::save(window, prefix + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png")))
            rc = 1;
    };
    shot("before");
    auto* service = window->findChild<kv::CleanupService*>();
    QMetaObject::invokeMethod(window->findChild<QObject*>(QStringLiteral("startScanButton")), "clicked");
    shot("scanning", true);
    if (!QTest::qWaitFor([&] { return !service->isScanning(); }, 60000))
        qWarning("scan still running after 60 s; rendering what is there");
    shot("after");
    if (QObject* list = window->findChild<QObject*>(QStringLiteral("cleanupResultList")))
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
    shot("after-end");
    if (QObject* clean = window->findChild<QObject*>(QStringLiteral("cleanButton"))) {
        QMetaObject::invokeMethod(clean, "clicked");
        shot("confirm");
        QMetaObject::invokeMethod(window->findChild<QObject*>(QStringLiteral("cleanupConfirmDialog")), "close");
    }
    if (QObject* sort = window->findChild<QObject*>(QStringLiteral("sortPicker"))) {
        QMetaObject::invokeMethod(sort, "clicked");
        shot("sort-menu");
    }
    if (QObject* sort = window->findChild<QObject*>(QStringLiteral("sortPicker")))
        QMetaObject::invokeMethod(sort->property("menu").value<QObject*>(), "close");
    if (QObject* menu = window->findChild<QObject*>(QStringLiteral("cleanupRowMenu"))) {
        QObject* view = window->findChild<QObject*>(QStringLiteral("cleanupView"));
        if (!service->cleanableItems().isEmpty())
            view->setProperty("menuItemId", service->cleanableItems().first().id.toString(QUuid::WithoutBraces));
        menu->setProperty("x", 700);
        menu->setProperty("y", 300);
        QMetaObject::invokeMethod(menu, "open");
        shot("row-menu");
        QMetaObject::invokeMethod(menu, "close");
    }
    if (clean) {
        // Cleans the selection for real: only ever run on a fixture home.
        QMetaObject::invokeMethod(window->findChild<QObject*>(QStringLiteral("cleanupViewModel")), "performCleanup");
        shot("cleaned");
    }
    std::printf("%lld items\n", qlonglong(service->itemCount()));
    return rc;
}
