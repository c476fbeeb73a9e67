#include "support/QmlTestSupport.h"

#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace kvtest {

QStringList& qmlWarnings()
{
    static QStringList list;
    return list;
}

void captureQmlWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("qrc:")))
        qmlWarnings() << message;
}

void captureAllWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qmlWarnings() << message;
}

std::unique_ptr<QObject> createMainWindow(QQmlEngine& engine, bool setupDone, QString* error)
{
    kv::prepareLaunch();
    kv::UserDefaults::standard().setValue(QStringLiteral("hasCompletedSetup"), setupDone);
    kv::registerQmlTypes();
    kv::configureEngine(engine);
    QQmlComponent main(&engine, QUrl(QStringLiteral("qrc:/Kestrelvault/src/App/Main.qml")));
    std::unique_ptr<QObject> window(main.create());
    if (!window && error)
        *error = main.errorString();
    return window;
}

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace kvtest
