#pragma once

#include "Platform/UniqueFd.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct statx;

namespace kv::FileDates {

// The creation (birth) time of a file, when the file system records one; a
// link's own, not its target's.
std::optional<QDateTime> creationDate(const QString& path);

// The birth time a statx() answer carries, in milliseconds since the Unix
// epoch: none when it was not asked for or not given, and none for 0, which
// file systems that keep no birth time report.
std::optional<qint64> birthTimeMs(const struct statx& st);

// What an open does where the kernel refuses O_NOATIME (another user's
// file): open as any reader would, moving the access time, or not at all.
enum class AccessTime { MayMove, MustStay };

// Opens a file for reading without moving its access time ("Last Opened")
// where the kernel allows it: on files this user owns (O_NOATIME), else as
// `rule` says. Previews, thumbnails and the search's reading of documents go
// through this; `extraFlags` adds open flags (O_NONBLOCK). None (-1), with
// errno set, when it cannot be opened (EPERM where `rule` keeps the access
// time).
UniqueFd openWithoutTouching(const QString& path, int extraFlags = 0, AccessTime rule = AccessTime::MayMove);

} // namespace kv::FileDates
