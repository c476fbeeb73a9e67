#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

namespace kv {

// Follows the mount table (/proc/self/mountinfo): the kernel flags the file
// whenever a file system is mounted or unmounted, and the watcher then reads
// it again and reports which mount points came and went. The one watcher of
// mounts in the application; it lives on the main thread.
class MountWatcher : public QObject {
    Q_OBJECT
public:
    static MountWatcher& shared();

    // The mount points of the last reading, in mount order.
    QStringList mountPoints() const { return m_mountPoints; }

    // Mount points in `after` that are not in `before`, and the reverse.
    static QStringList added(const QStringList& before, const QStringList& after);

signals:
    // One signal per change of the table that adds or removes a mount point.
    void mountsChanged(const QStringList& mounted, const QStringList& unmounted);

private:
    MountWatcher();
    ~MountWatcher() override;
    void reread();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QStringList m_mountPoints;
};

} // namespace kv
