/*
 * Keeps the kernel's mount table open and compares each new reading with the last one. The bytes
 * are filtered to the lines listings show, those lines give the mount points, and reread() emits
 * the differences in both directions. The constructor takes the first reading without a signal, as
 * the baseline for later changes.
 */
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
    // The same descriptor serves each reading, so the offset must return to the start; otherwise
    // the next one would begin where the last ended.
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

QStringList pointsOf(const QList<QByteArray>& lines)
{
    QStringList out;
    for (const QByteArray& line : lines)
        for (const Volumes::MountRow& r : Volumes::parseMountInfo(line))
            out << r.mountPoint;
    return out;
}

} // namespace

QList<QByteArray> MountWatcher::visibleLines(const QByteArray& table)
{
    QList<QByteArray> out;
    for (const QByteArray& line : table.split('\n')) {
        const QList<Volumes::MountRow> rows = Volumes::parseMountInfo(line);
        // The emptiness test comes first because first() needs a row to exist.
        if (!rows.isEmpty() && Volumes::isShownToUser(rows.first().mountPoint))
            out << line;
    }
    return out;
}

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
    m_lines = visibleLines(readWhole(m_fd));
    m_mountPoints = pointsOf(m_lines);
    // A change of the table shows as an exceptional condition (POLLPRI) on
    // the open file, once per change.
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MountWatcher::reread);
}

MountWatcher::~MountWatcher()
{
    // The notifier goes before the descriptor is closed, so that it never watches a closed or
    // reused number.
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
    const QList<QByteArray> lines = visibleLines(readWhole(m_fd));
    const QStringList now = pointsOf(lines);
    const QStringList mounted = added(m_mountPoints, now);
    // The same difference with its arguments swapped gives what went away.
    const QStringList unmounted = added(now, m_mountPoints);
    // A remount changes its line only: the options, read-only among them.
    const bool changed = lines != m_lines;
    // The new state is stored before the signal, so a slot that calls mountPoints() already sees
    // it.
    m_lines = lines;
    m_mountPoints = now;
    if (changed)
        emit mountsChanged(mounted, unmounted);
}

} // namespace kv
