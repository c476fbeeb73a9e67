#include "support/MountIsolation.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QThreadPool>
#include <gtest/gtest.h>

#ifdef KV_WITH_QML_PLUGIN
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)
#endif

// Every test process runs with HOME and the XDG folders inside a temporary
// folder, so nothing can reach the real home, and sees only its own drives
// (MountIsolation.h); fixtures may nest their own homes.
int main(int argc, char** argv)
{
    kvtest::isolateMounts();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    kvtest::TempHome home;
    QGuiApplication app(argc, argv);
#ifdef KV_WITH_QML_PLUGIN
    // The controls' style of the application, so screens look as they do there.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Work a test left on the shared pool (an icon drawn for an image that
    // is no longer shown) ends while the application still stands: the
    // pool is otherwise waited for only once the GUI is gone, where drawing
    // a pixmap corrupts the heap. Bounded, so a worker that never ends can't
    // hold the process.
    QThreadPool::globalInstance()->waitForDone(60'000);
    return result;
}
