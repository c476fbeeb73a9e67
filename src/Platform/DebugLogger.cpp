#include "Platform/DebugLogger.h"

#include "Format/DateText.h"
#include "Platform/Paths.h"

#include <QFile>
#include <QMutex>
#include <QTime>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kv::DebugLogger {

QString logPath() { return Paths::join(Paths::desktop(), QStringLiteral("Kestrelvault_Debug_Log.txt")); }

QString formatLine(const QString& message, const QTime& time)
{
    return QLatin1Char('[') + DateText::time(time, DateText::TimeStyle::Standard) + QStringLiteral("] ") + message +
           QLatin1Char('\n');
}

void log(const QString& message)
{
    const QByteArray line = formatLine(message, QTime::currentTime()).toUtf8();
    const QByteArray path = QFile::encodeName(logPath());
    // O_APPEND makes every write land at the current end of the file, even
    // across processes; the lock keeps this process's lines whole.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += n;
        left -= n;
    }
    ::close(fd);
}

} // namespace kv::DebugLogger
