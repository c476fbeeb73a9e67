#include "support/QmlTestSupport.h"

#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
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

QObject* findObject(QObject* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    if (QObject* o = root->findChild<QObject*>(name))
        return o;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* o = findObject(child, name))
                return o;
    return nullptr;
}

} // namespace kvtest
