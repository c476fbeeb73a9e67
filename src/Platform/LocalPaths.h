#pragma once

#include "Platform/Paths.h"

#include <QString>

#include <optional>

// The places near a path that is not there yet.
namespace kv::Paths {

// The deepest of `path` and the folders above it that is there now (a link
// counts, wherever it leads); "/" at worst.
QString nearestExisting(const QString& path);
// The file system of `path` (its last link followed or not, as deviceOf) or,
// when nothing is there, of its nearest existing folder: where an item made
// at `path` would land. Nothing when that cannot be looked at.
std::optional<quint64> deviceOfNearest(const QString& path, LastLink link = LastLink::follow);

} // namespace kv::Paths
