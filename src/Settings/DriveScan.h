#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace kv::DriveScan {

// What the volume list reports of one mounted volume; a value the volume
// does not report is empty.
struct VolumeFacts {
    QString path;
    std::optional<QString> name;
    std::optional<bool> isRemovable;
    std::optional<qint64> totalCapacity;
    std::optional<qint64> availableCapacity;
    std::optional<bool> isReadOnly;
    bool isStartupVolume = false;
    // Whether this user may write there (a drive mounted read-write can
    // still refuse, by its folder's owner and mode); unknown counts as yes.
    std::optional<bool> isWritable;
};

// One candidate link target.
struct DriveInfo {
    QString path;
    QString name;
    qint64 freeSpace = 0;
    qint64 totalSpace = 0;
    bool isWritable = true;
    bool isRecommended = false;
    bool operator==(const DriveInfo&) const = default;
};

inline constexpr qint64 minimumCapacity = 1'073'741'824;   // 1 GiB

// The volumes that may receive moved files, most free space first (equal
// free space keeps the given order), the first one recommended. A volume
// qualifies when it is removable, or mounted where attached drives are
// mounted and is not the startup volume; it must be mounted writable, let
// this user write to it, and hold at least 1 GiB.
QList<DriveInfo> candidates(const QList<VolumeFacts>& volumes);

// The attached drives (Volumes::externalDrives()), each counted as removable.
QList<VolumeFacts> mountedVolumes();

// Used fraction for the card's bar; 0 without a capacity.
double usedFraction(const DriveInfo& drive);

} // namespace kv::DriveScan
