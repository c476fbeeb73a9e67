#pragma once

#include "Linking/LinkedFile.h"
#include "Platform/Volumes.h"

#include <QList>
#include <QString>
#include <atomic>
#include <optional>

namespace kv {

// What a probe learned about the volume behind a folder.
struct DriveHealth {
    QString path;           // as probed
    QString name;           // the volume's name, else the path's last component
    qint64 totalSpace = 0;  // 0 when unknown
    qint64 freeSpace = 0;   // 0 when unknown
    bool isWritable = false;
    bool isExternal = false;
    // The mount point of the file system the path was on when probed: a move
    // writes only to that drive.
    QString mountPoint;

    bool operator==(const DriveHealth&) const = default;
};

namespace LinkUtils {

// Probes `path`: volume name and capacity, and a write test (a small file
// ".kestrelvault_writetest_<UUID>" written and removed). Never fails; a path
// that does not exist, or lies on a drive that is not mounted, gives zero
// sizes and not writable. Blocking: call it
// off the main thread when the drive may be slow.
std::optional<DriveHealth> checkDriveHealth(const QString& path);

// Whether `path` counts as on an external drive: its volume is one, or it
// lies below the drives' mount folders (so an unplugged drive's path still
// does). `volume` is the mounted volume holding the path, if known.
bool isExternalPath(const QString& path, const MountedVolume* volume);

// Writes "test" to a new file `namePrefix` + <UUID> in `folder` and removes
// it again: true only when both worked (a probe that cannot be removed stays,
// and the folder counts as not writable).
bool writeProbe(const QString& folder, const QString& namePrefix);

// Bytes held by a file, or by every file below a folder (symbolic links below
// the folder are not followed). 0 when nothing can be measured.
qint64 calculateTotalSize(const QString& path, const std::atomic<bool>* cancel = nullptr);

// Whether `item` (its own entry, not followed, or its nearest existing
// folder) and the existing `target` lie on one file system: a link there
// frees nothing. False when either cannot be looked at.
bool sameFileSystem(const QString& item, const QString& target);

// Whether a link's copy left the disk its item stood on: the folder that
// holds the link and the copy on one file system saved nothing. The registry
// screen and the dashboard count a link's bytes as saved by this one rule.
bool freesSpace(const LinkedFile& link);

} // namespace LinkUtils

} // namespace kv
