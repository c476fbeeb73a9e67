#include "Platform/DebugLogger.h"

#include "Format/DateText.h"
#include "Platform/Paths.h"
#include "Platform/UniqueFd.h"

#include <QFile>
#include <QMutex>
#include <QTime>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::DebugLogger {

QString logPath() { return Paths::join(Paths::desktop(), QStringLiteral("Kestrelvault_Debug_Log.txt")); }

QString formatLine(const QString& message, const QTime& time)
{
    return QLatin1Char('[') + DateText::time(time, DateText::TimeStyle::Standard) + QStringLiteral("] ") + message +
           QLatin1Char('\n');
}

namespace {

// Said once per process on standard error; the log then goes on without its file.
void refuseOnce(const QString& what)
{
    static std::atomic_bool told = false;
    if (told.exchange(true))
        return;
    const QByteArray line = QStringLiteral("[DebugLogger] %1 %2, so the debug log is not written there.\n")
                                .arg(Paths::withTilde(logPath()), what)
                                .toUtf8();
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

} // namespace

void log(const QString& message)
{
    const QByteArray line = formatLine(message, QTime::currentTime()).toUtf8();
    const QByteArray path = QFile::encodeName(logPath());
    // O_APPEND makes every write land at the current end of the file, even
    // across processes; the lock keeps this process's lines whole.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    // Never through a link (another file of the user, or someone else's), and
    // never into a named pipe or device that would hold the caller.
    const UniqueFd fd(::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (fd.get() < 0) {
        if (errno == ELOOP)
            refuseOnce(QStringLiteral("is a symbolic link"));
        return;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        refuseOnce(QStringLiteral("is not a plain file"));
        return;
    }
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        data += n;
        left -= n;
    }
}

} // namespace kv::DebugLogger
