#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {

// One mounted file system that holds user data (pseudo and system-internal
// file systems are left out).
struct MountedVolume {
    QString name;           // file-system label, else the mount point's last component ("/" for the root)
    QString mountPoint;
    QString device;         // e.g. /dev/sda1
    QString fsType;
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;   // available to the user (statvfs f_bavail)
    bool isRoot = false;         // mounted at "/"
    bool isRemovable = false;    // removable or USB block device, or mounted under /media, /run/media, /mnt
    bool isReadOnly = false;
    bool isInternal() const { return !isRemovable; }
};

namespace Volumes {

// Mounted volumes from /proc/self/mountinfo in mount order, the root first.
QList<MountedVolume> mounted();

// Just the mount points of mounted(), without measuring or naming them:
// cheap enough to ask on every call.
QStringList mountPoints();

// The volume that holds `path` (the longest mount point that contains it).
std::optional<MountedVolume> volumeFor(const QString& path);

// The label of the root file system, empty when it has none.
QString rootLabel();

// Whether the file system holding `path` keeps access times (it is not
// mounted "noatime"); false when its mount cannot be found.
bool recordsAccessTimes(const QString& path);

// Parses mountinfo text into (mount point, device, fs type, read-only) rows;
// exposed for tests.
struct MountRow {
    QString mountPoint;
    QString device;
    QString fsType;
    bool readOnly = false;
    bool noAccessTime = false;   // mounted "noatime"
};
QList<MountRow> parseMountInfo(const QByteArray& text);
bool isPseudoFileSystem(const QString& fsType, const QString& device);

} // namespace Volumes

} // namespace kv
