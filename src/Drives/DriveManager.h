#pragma once

#include "Platform/Volumes.h"

#include <QObject>
#include <QStringList>

namespace kv {

class MountWatcher;

// The mounted drives the user attached, kept current as drives come and go.
// Published state changes on the main thread only.
class DriveManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList connectedDrives READ connectedDrives NOTIFY connectedDrivesChanged)
public:
    // An item of this name at a drive's root marks the drive as carrying
    // Kestrelvault's archive.
    static inline const QString markerName = QStringLiteral(".Kestrelvault");

    // Created on first use with the current drives, then follows mounts.
    static DriveManager& shared();
    // One of a test's own, beside the shared one the window uses, following
    // the shared mount watcher or `mounts`.
    DriveManager();
    explicit DriveManager(MountWatcher& mounts, QObject* parent = nullptr);

    QStringList connectedDrives() const { return m_connectedDrives; }

    // Reads the mounted volumes again, now, on the calling thread.
    Q_INVOKABLE void refreshDrives();

    // Whether `drive` holds an item named ".Kestrelvault" directly inside it.
    Q_INVOKABLE static bool scanForExistingArchive(const QString& drive);

    // Mount points of the drives tracked among `volumes`, in their order:
    // the attached drives (Volumes::externalDrives' rule, removable or
    // not), hidden mounts left out.
    static QStringList trackedDrives(const QList<MountedVolume>& volumes);

signals:
    void connectedDrivesChanged();

private:
    void startMonitoring();

    MountWatcher& m_mounts;
    QStringList m_connectedDrives;
};

} // namespace kv
