#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv {

// One drive the important-items finder can search, identified by its mount path.
struct FinderDrive {
    QString name;
    QString mountPath;  // "/" for the startup disk
    bool isMainDrive = false;
    qint64 totalSize = 0;
    bool operator==(const FinderDrive&) const = default;
};

namespace DriveDiscovery {

// What is known of one attached volume.
struct VolumeFacts {
    QString name;
    QString mountPath;
    QString resolvedPath;           // the mount path with its links resolved
    std::optional<bool> readOnly;   // none when it could not be read
    std::optional<qint64> totalSize;
};

// The startup disk first (when its size is known), then every attached
// volume that is not hidden, a system helper volume, the application's own
// volume, the startup disk under another name, a name already listed, read
// only, or of unknown size.
QList<FinderDrive> driveList(std::optional<qint64> startupSize, const QString& startupName,
                             const QList<VolumeFacts>& volumes);

// The list for the volumes mounted now.
QList<FinderDrive> discover();

// Where a scan of the drive looks. The startup disk is searched where its
// owner's files are, the home folder, as a desktop search index covers it;
// any other drive from its mount point.
QString searchScope(const QString& mountPath);

} // namespace DriveDiscovery

} // namespace kv
