/*
 * Chooses and ranks the drives that can receive moved files. mountedVolumes() gathers facts about
 * the attached drives, and candidates() filters and sorts whatever facts it is handed without
 * asking the system itself.
 */
#include "Settings/DriveScan.h"

#include "Platform/Volumes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <unistd.h>

namespace kv::DriveScan {

QList<DriveInfo> candidates(const QList<VolumeFacts>& volumes)
{
    QList<DriveInfo> out;
    for (const VolumeFacts& v : volumes) {
        const bool removable = v.isRemovable.value_or(false);
        // A removable volume qualifies wherever it is mounted; the startup test applies only to
        // the others.
        const bool qualifies = removable || (Volumes::isUnderDriveMountFolder(v.path) && !v.isStartupVolume);
        // A missing capacity is tested first because the last condition dereferences it. Unknown
        // flags count in the volume's favour.
        if (!v.totalCapacity || !qualifies || v.isReadOnly.value_or(false) || !v.isWritable.value_or(true) ||
            *v.totalCapacity < minimumCapacity)
            continue;
        DriveInfo d;
        d.path = v.path;
        // Without a name the last part of the path serves, so "/mnt/usb" is shown as "usb".
        d.name = v.name && !v.name->isEmpty() ? *v.name : QFileInfo(v.path).fileName();
        d.freeSpace = v.availableCapacity.value_or(0);
        d.totalSpace = *v.totalCapacity;
        out << d;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DriveInfo& a, const DriveInfo& b) { return a.freeSpace > b.freeSpace; });
    if (!out.isEmpty())
        out.first().isRecommended = true;
    return out;
}

QList<VolumeFacts> mountedVolumes()
{
    // The attached drives as every drive screen knows them; the startup disk
    // and the system's own mounts are never among them.
    QList<VolumeFacts> out;
    for (const MountedVolume& m : Volumes::externalDrives()) {
        VolumeFacts f;
        f.path = m.mountPoint;
        f.name = m.name;
        f.isRemovable = true;
        f.totalCapacity = m.totalBytes;
        f.availableCapacity = m.availableBytes;
        f.isReadOnly = m.isReadOnly;
        f.isWritable = ::access(QFile::encodeName(m.mountPoint).constData(), W_OK) == 0;
        out << f;
    }
    return out;
}

double usedFraction(const DriveInfo& d)
{
    // With 200 total and 50 free this is 150 / 200 = 0.75; dividing as integers would give 0.
    return d.totalSpace > 0 ? double(d.totalSpace - d.freeSpace) / double(d.totalSpace) : 0.0;
}

} // namespace kv::DriveScan
