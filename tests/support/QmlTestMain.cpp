#include "support/QmlTestMain.h"

#include "App/Launch.h"

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

namespace kvtest {

void prepareQmlApplication()
{
    // The controls' style of the application, so screens look as they do there.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // On a real X display the renderer is the one the application itself
    // chooses there (software where OpenGL is drawn by the processor), so
    // window tests draw what ships, at its speed.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        kv::chooseRenderer();
}

} // namespace kvtest
