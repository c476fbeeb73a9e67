#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Drives/MigrationService.h"
#include "Linking/LinkService.h"
#include "Platform/AppInfo.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(KestrelvaultPlugin)

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kestrelvault"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kestrelvault"));
    QGuiApplication::setApplicationVersion(kv::AppInfo::shortVersion());
    // Lets the desktop match the window to kestrelvault.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrelvault"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kestrelvault.svg")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));


    kv::prepareLaunch();
    // A drive migration cut short by a crash or a kill is tidied first.
    kv::MigrationService::recoverInterrupted(kv::LinkService::shared());
    kv::registerQmlTypes();

    QQmlApplicationEngine engine;
    kv::configureEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    return QGuiApplication::exec();
}
