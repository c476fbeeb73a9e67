#include "support/QmlTestMain.h"

#include "App/Launch.h"
#include "Platform/Background.h"

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace kvtest {

void prepareQmlApplication()
{
    // The controls' style of the application, so screens look as they do there.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Room on Qt's global pool for drawing pictures, as the application leaves.
    kv::leaveGlobalPoolRoomForPictures();
    // On a real X display the renderer is the one the application itself
    // chooses there (software where OpenGL is drawn by the processor), so
    // window tests draw what ships, at its speed.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        kv::chooseRenderer();
    // The views' functions run in Qt's byte-code interpreter, as every
    // function does until it has been called a few times; the application
    // then compiles it to machine code. A test's window lives for a second
    // or two, and each function compiled maps fresh code pages, which with
    // every core at work took an eighth of the suite's processor time
    // (docs/performance.md). The views' byte code is the same either way;
    // QmlSmoke.MainWindowShowsEveryTabWithoutWarnings runs every screen with
    // the compiler on. A value set outside is kept.
    if (!qEnvironmentVariableIsSet("QV4_FORCE_INTERPRETER"))
        qputenv("QV4_FORCE_INTERPRETER", "1");
}

} // namespace kvtest
