#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QFile;
struct statx;

namespace kv::FileDates {

// The creation (birth) time of a file, when the file system records one; a
// link's own, not its target's.
std::optional<QDateTime> creationDate(const QString& path);

// The birth time a statx() answer carries, in milliseconds since the Unix
// epoch: none when it was not asked for or not given, and none for 0, which
// file systems that keep no birth time report.
std::optional<qint64> birthTimeMs(const struct statx& st);

// Opens a file for reading without moving its access time ("Last Opened")
// where the kernel allows it: on files this user owns (O_NOATIME), else as
// any reader would. Previews, thumbnails and the search's reading of
// documents go through this; `extraFlags` adds open flags (O_NONBLOCK). -1
// with errno set when it cannot be opened.
int openWithoutTouching(const QString& path, int extraFlags = 0);
// The same, as a QFile that owns the descriptor; false when it cannot be
// opened.
bool openWithoutTouching(QFile& file, const QString& path);

} // namespace kv::FileDates
