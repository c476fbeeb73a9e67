#include "support/QmlTestSupport.h"

#include <QElapsedTimer>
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
