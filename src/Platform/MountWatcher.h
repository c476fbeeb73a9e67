#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

namespace kv {

// Follows the mount table (/proc/self/mountinfo): the kernel flags the file
// whenever a file system is mounted, unmounted or remounted, and the watcher
// then reads it again and reports which mount points came and went. A
// remount (read-only, other options) changes only its line: it is a change
// too, reported with both lists empty. The one watcher of mounts in the
// application; it lives on the main thread.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    static MountWatcher& shared();
    // A watcher of its own (tests, which may also emit its signal); the
    // application's services share the one above.
    MountWatcher();
    ~MountWatcher() override;

    // The mount points of the last reading, in mount order.
    QStringList mountPoints() const { return m_mountPoints; }

    // Mount points in `after` that are not in `before`, and the reverse.
    static QStringList added(const QStringList& before, const QStringList& after);

    // The lines of a mount table whose mount points the listings show.
    static QList<QByteArray> visibleLines(const QByteArray& table);

signals:
    // One signal per change of the table that adds, removes or remounts a
    // mount point the listings show.
    void mountsChanged(const QStringList& mounted, const QStringList& unmounted);

private:
    void reread();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QStringList m_mountPoints;
    QList<QByteArray> m_lines;
};

} // namespace kv
