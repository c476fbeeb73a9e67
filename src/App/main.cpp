#include "App/Launch.h"
#include "App/QmlRegistration.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kestrelvault"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kestrelvault"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));


    kv::prepareLaunch();
    kv::registerQmlTypes();

    QQmlApplicationEngine engine;
    kv::configureEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    return QGuiApplication::exec();
}
