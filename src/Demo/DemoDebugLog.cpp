#include "Demo/DemoDebugLog.h"

#include "Platform/Paths.h"

#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QTime>

namespace kv::DemoDebugLog {

QString logPath() { return Paths::join(Paths::desktop(), QStringLiteral("Kestrelvault_Debug_Log.txt")); }

void log(const QString& message)
{
    // The locale's long time format carries the zone name; the log wants hours,
    // minutes and seconds only.
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t')).replace(QStringLiteral("  "), QStringLiteral(" "));
    const QString stamp = QLocale::system().toString(QTime::currentTime(), format.trimmed());
    const QByteArray line = (QLatin1Char('[') + stamp + QStringLiteral("] ") + message + QLatin1Char('\n')).toUtf8();

    static QMutex mutex;
    QMutexLocker lock(&mutex);
    QFile file(logPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(line);
}

} // namespace kv::DemoDebugLog
