#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Questions about where drives are mounted, answered from the whole mount
// table (every file system, not only the volumes shown to the user) with the
// links among a path's folders resolved.
namespace kv::MountTable {

// Mount points at or below the resolved path `path`.
QList<QByteArray> mountPointsWithin(const QByteArray& path);

// A drive mounted at the folder `path` itself (`isItself` set) or inside it;
// nothing for a plain file or a folder that holds no mount.
std::optional<QString> mountedDriveAt(const QString& path, bool* isItself = nullptr);

// The mount point of the file system that holds `path` (the nearest existing
// folder of it, resolved).
QString mountPointOf(const QString& path);

// Whether `path`, resolved, is a mount point now.
bool isMountPoint(const QString& path);

} // namespace kv::MountTable
