#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kv {

// One mounted file system that holds user data (pseudo and system-internal
// file systems are left out).
struct MountedVolume {
    QString name;           // file-system label, else the mount point's last component ("/" for the root)
    QString mountPoint;
    QString device;         // e.g. /dev/sda1
    QString fsType;
    // The whole disks behind it, by their /sys/block names (a partition's
    // disk; the disks under an LVM, LUKS or RAID device); none for a file
    // system no block device backs.
    QStringList disks;
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;        // as df counts it (see Volumes::Space)
    qint64 availableBytes = 0;   // available to the user (statvfs f_bavail)
    bool isRoot = false;         // mounted at "/"
    bool isRemovable = false;    // the block device (or its disk) reports itself removable, or sits on USB
    bool isReadOnly = false;
    // The one definition of an external drive: see Volumes::externalDrives().
    bool isExternalDrive = false;
    bool isInternal() const { return !isExternalDrive; }
};

namespace Volumes {

// The space of one file system as df and the desktop's file manager count
// it: used from the free-block count, available as what the user may still
// write. Blocks the file system keeps for root are in neither, so used +
// available can be less than the total.
struct Space {
    qint64 total = 0;
    qint64 used = 0;
    qint64 available = 0;
    // Used as a share of what the user can fill (used + available), in
    // percent, as df's Use% (unrounded); 0 for an empty or unknown volume.
    double usedPercent() const;
};
// The space of the file system that holds `path`; none when it cannot be read.
std::optional<Space> spaceOf(const QString& path);

// Mounted volumes from /proc/self/mountinfo in mount order, the root first.
// This and the other listings below show only what MountVisibility lets
// through; volumeFor() and recordsAccessTimes() see every mount.
QList<MountedVolume> mounted();

// The drives the user attached: mounted file systems backed by a block
// device (loop devices included) that are not on the startup disk or the
// home folder's disk and are not mounted where the system keeps its own
// file systems (/boot, /var, /usr, /run …). Named by their file-system label
// when they have one. Every screen that lists drives asks this.
QList<MountedVolume> externalDrives();

// Just the mount points of mounted(), without measuring or naming them:
// cheap enough to ask on every call.
QStringList mountPoints();

// The volume that holds `path` (the longest mount point that contains it),
// whether or not the listings show it.
std::optional<MountedVolume> volumeFor(const QString& path);

// The label of the root file system, empty when it has none.
QString rootLabel();

// What the startup disk is called when neither a label nor a model names it.
inline const QString startupDiskFallback = QStringLiteral("Startup Disk");

// How this computer names its startup disk, the one name every screen shows:
// the root file system's label, else the model of the one disk it lies on
// (diskName), else startupDiskFallback. Never empty.
QString startupDiskName();
// The same rule over facts already read: `label` of the root file system,
// `diskFolder` the /sys/block folder of its one disk (empty when there is
// not exactly one).
QString startupDiskName(const QString& label, const QString& diskFolder);

// The name of the whole disk whose /sys/block folder is `diskFolder`: its
// device's "model", after its "vendor" unless that is the bus's generic
// "ATA" or already begins the model (runs of blanks become one). Empty when
// the disk reports no model (a virtual disk).
QString diskName(const QString& diskFolder);

// Whether the file system holding `path` keeps access times (it is not
// mounted "noatime"); false when its mount cannot be found.
bool recordsAccessTimes(const QString& path);

// How often the mount table has been read since start. The listings above
// read it again only after a mount, unmount or remount, and look at /sys and
// the labels once per change.
quint64 mountTableReads();

// Parses mountinfo text into rows; exposed for tests.
struct MountRow {
    QString mountPoint;
    QString device;
    QString fsType;
    QString deviceNumber;   // "major:minor" as the kernel numbers the file system
    QString mountId;        // the kernel's number for this one mount; a new mount gets a new one
    bool readOnly = false;
    bool noAccessTime = false;   // mounted "noatime"
};
QList<MountRow> parseMountInfo(const QByteArray& text);
// This process's mount table, read again only when a mount changed since
// the last look (the kernel says so on the open table).
QList<MountRow> mountRows();
bool isPseudoFileSystem(const QString& fsType, const QString& device);

// Mount points where the system keeps its own file systems: "/", /boot,
// /efi, /usr, /var, /etc, /snap, /nix, /gnu, /proc, /sys, /dev and /run
// (except /run/media), and the top folders /home, /root, /opt, /srv, /tmp
// themselves.
bool isSystemMountPoint(const QString& mountPoint);

// Whether a path lies below where the desktop mounts attached drives
// (/media, /run/media, /mnt).
bool isUnderDriveMountFolder(const QString& path);

// Whether a mount lies where the desktop mounts another account's drives:
// /media/<account>/<drive> or /run/media/<account>/<drive>, <account> an
// account of this computer other than this user's (by user id). That
// account plugged the drive in; it is not this user's drive to list,
// measure or move files to. A drive mounted straight on /media/<name>, or
// below a folder that names no account, is not another account's.
bool isAnotherAccountsDrive(const QString& mountPoint);
// The same rule for the user `self`, with `uidOf` giving an account's user
// id (none for a name that is no account).
bool isAnotherAccountsDrive(const QString& mountPoint, uint self,
                            const std::function<std::optional<uint>(const QString&)>& uidOf);

// Whether the listings show the mount at `mountPoint` to this user: not
// another account's drive (nor one a test hides, MountVisibility.h). Every
// listing of this file and the mount watcher's changes ask this one rule.
bool isShownToUser(const QString& mountPoint);

// Whether `path` lies in a drive's mount folder while that drive is not
// mounted: what is left there is a folder of the file system that holds the
// mount folders (the startup disk), and its figures are not the drive's. A
// drive mounted straight on /mnt or /media still counts as there.
bool isDriveAway(const QString& path);

// The external-drive rule on facts already gathered: `disks` are the whole
// disks behind the row's block device (empty when no block device backs
// it), `startupDisks` those behind the root and the home folder.
bool countsAsExternalDrive(const MountRow& row, const QSet<QString>& disks, const QSet<QString>& startupDisks);

} // namespace Volumes

} // namespace kv
