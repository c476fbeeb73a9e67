/*
 * Builds the list of drives a scan can be pointed at. discover() reduces the mounted volumes to
 * plain facts, and driveList() applies the listing rules to those facts alone, without looking at
 * the disk. searchScope() later turns a listed drive's mount path into the folder to search.
 */
#include "ImportantItems/DriveDiscovery.h"

#include "Platform/Paths.h"
#include "Platform/Volumes.h"

#include <QFileInfo>

namespace kv::DriveDiscovery {

QList<FinderDrive> driveList(std::optional<qint64> startupSize, const QString& startupName,
                             const QList<VolumeFacts>& volumes)
{
    QList<FinderDrive> drives;
    if (startupSize)
        drives << FinderDrive{startupName.isEmpty() ? Volumes::startupDiskFallback : startupName,
                              QStringLiteral("/"), true, *startupSize};
    static const QStringList helpers = {QStringLiteral("Recovery"), QStringLiteral("Preboot"), QStringLiteral("VM")};
    for (const VolumeFacts& v : volumes) {
        // The name test also sees the startup disk added above, so a volume sharing its name is
        // dropped, and of two volumes with one name the first stays. An unknown read-only state
        // counts as writable.
        const bool skip =
            v.name.startsWith(QLatin1Char('.')) || helpers.contains(v.name) ||
            v.name == QLatin1String("Kestrelvault") || v.resolvedPath == QLatin1String("/") ||
            std::any_of(drives.begin(), drives.end(), [&](const FinderDrive& d) { return d.name == v.name; }) ||
            v.readOnly.value_or(false) || !v.totalSize;
        if (!skip)
            drives << FinderDrive{v.name, v.mountPath, false, *v.totalSize};
    }
    return drives;
}

QList<FinderDrive> discover()
{
    // Kept aside until the loop ends, so the root volume may turn up anywhere among the mounted
    // ones and still be listed first.
    std::optional<qint64> startupSize;
    QString startupName;
    QList<VolumeFacts> volumes;
    for (const MountedVolume& v : Volumes::mounted()) {
        if (v.isRoot) {
            startupSize = v.totalBytes;
            startupName = Volumes::startupDiskName();
        } else if (v.isExternalDrive) {
            volumes << VolumeFacts{v.name, v.mountPoint, QFileInfo(v.mountPoint).canonicalFilePath(), v.isReadOnly,
                                   v.totalBytes > 0 ? std::optional<qint64>(v.totalBytes) : std::nullopt};
        }
    }
    return driveList(startupSize, startupName, volumes);
}

QString searchScope(const QString& mountPath)
{
    return mountPath == QLatin1String("/") ? Paths::home() : mountPath;
}

} // namespace kv::DriveDiscovery
