#include "Platform/MountWatcher.h"

#include "Platform/MountVisibility.h"
#include "Platform/Volumes.h"

#include <QSocketNotifier>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace kv {

namespace {

QByteArray readWhole(int fd)
{
    QByteArray out;
    char buffer[16384];
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return out;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

QStringList pointsOf(const QByteArray& table)
{
    QStringList out;
    for (const Volumes::MountRow& r : Volumes::parseMountInfo(table))
        if (MountVisibility::isVisible(r.mountPoint))
            out << r.mountPoint;
    return out;
}

} // namespace

MountWatcher& MountWatcher::shared()
{
    static MountWatcher instance;
    return instance;
}

MountWatcher::MountWatcher()
{
    m_fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    m_mountPoints = pointsOf(readWhole(m_fd));
    // A change of the table shows as an exceptional condition (POLLPRI) on
    // the open file, once per change.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::reread);
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList MountWatcher::added(const QStringList& before, const QStringList& after)
{
    const QSet<QString> old(before.cbegin(), before.cend());
    QStringList out;
    for (const QString& p : after)
        if (!old.contains(p) && !out.contains(p))
            out << p;
    return out;
}

void MountWatcher::reread()
{
    const QStringList now = pointsOf(readWhole(m_fd));
    const QStringList mounted = added(m_mountPoints, now);
    const QStringList unmounted = added(now, m_mountPoints);
    m_mountPoints = now;
    if (!mounted.isEmpty() || !unmounted.isEmpty())
        emit mountsChanged(mounted, unmounted);
}

} // namespace kv
