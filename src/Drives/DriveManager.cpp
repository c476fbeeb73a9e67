/*
 * Keeps the list of attached drives by reading all mounted volumes again at each mount change and
 * comparing the result with the list before. Whether a drive carries an archive is not stored but
 * looked up on disk at each call.
 */
#include "Drives/DriveManager.h"

#include "Platform/MountWatcher.h"
#include "Platform/Paths.h"

#include <QFileInfo>

namespace kv {

DriveManager& DriveManager::shared()
{
    static DriveManager instance;
    return instance;
}

DriveManager::DriveManager() : DriveManager(MountWatcher::shared()) {}

DriveManager::DriveManager(MountWatcher& mounts, QObject* parent) : QObject(parent), m_mounts(mounts)
{
    // Connected before the first read, so that a change signalled after that read leads to another
    // one.
    startMonitoring();
    refreshDrives();
}

void DriveManager::startMonitoring()
{
    connect(&m_mounts, &MountWatcher::mountsChanged, this, &DriveManager::refreshDrives);
}

QStringList DriveManager::trackedDrives(const QList<MountedVolume>& volumes)
{
    QStringList out;
    for (const MountedVolume& v : volumes) {
        // Removable media count only as attached drives do: the startup disk
        // on a USB stick is not one.
        if (!v.isExternalDrive || QFileInfo(v.mountPoint).fileName().startsWith(QLatin1Char('.')))
            continue;
        out << v.mountPoint;
    }
    return out;
}

void DriveManager::refreshDrives()
{
    const QStringList now = trackedDrives(Volumes::mounted());
    // The order counts as well: the same drives in another order are announced as a change.
    if (now == m_connectedDrives)
        return;
    m_connectedDrives = now;
    emit connectedDrivesChanged();
}

bool DriveManager::scanForExistingArchive(const QString& drive)
{
    return !drive.isEmpty() && QFileInfo::exists(Paths::join(drive, markerName));
}

} // namespace kv
