#include "support/MountIsolation.h"
#include "support/TempHome.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifdef KV_WITH_QML_PLUGIN
#include "App/Launch.h"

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
    // On a real X display the renderer is the one the application itself
    // chooses there (software where OpenGL is drawn by the processor), so
    // window tests draw what ships, at its speed.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        kv::chooseRenderer();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    // Work a test left running ends as the application object begins to go,
    // as it does when the application quits (Platform/Background.h).
    return RUN_ALL_TESTS();
}
