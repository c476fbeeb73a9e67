#include "support/QmlTestMain.h"

#include "App/Launch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <dlfcn.h>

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

void preloadQmlPlugins()
{
    // Every child would otherwise map and bind these again.
    const QString imports = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const char* module : {"QtCore", "QtMultimedia", "QtQml/WorkerScript", "QtQuick/Controls", "QtQuick/Controls/impl",
                               "QtQuick/Controls/Basic", "QtQuick/Controls/Basic/impl", "QtQuick/Layouts",
                               "QtQuick/Shapes", "QtQuick/Templates", "QtQuick/Window"})
        for (const QFileInfo& plugin :
             QDir(imports + QLatin1Char('/') + QLatin1String(module)).entryInfoList({QStringLiteral("lib*.so")}, QDir::Files))
            ::dlopen(QFile::encodeName(plugin.filePath()).constData(), RTLD_NOW);
    ::dlopen(QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlite.so"))
                 .constData(),
             RTLD_NOW);
}

} // namespace kvtest
