#pragma once

#include "Platform/Paths.h"

#include <QString>

#include <optional>

class QUrl;

// Local paths from what the user hands over, and the places near a path
// that is not there yet.
namespace kv::Paths {

// The deepest of `path` and the folders above it that is there now (a link
// counts, wherever it leads); "/" at worst.
QString nearestExisting(const QString& path);
// The file system of `path` (its last link followed or not, as deviceOf) or,
// when nothing is there, of its nearest existing folder: where an item made
// at `path` would land. Nothing when that cannot be looked at.
std::optional<quint64> deviceOfNearest(const QString& path, LastLink link = LastLink::follow);

// A local path from what a picker, a drop or QML hands over: a "file:" URL
// becomes its path, its percent-escapes decoded to the path's own bytes (see
// fromNative); anything else is taken as a path, as it is.
QString fromUrlOrPath(const QString& urlOrPath);
// The same for a QUrl: a local file's path, or the URL's text as it is.
QString fromUrlOrPath(const QUrl& url);

} // namespace kv::Paths
