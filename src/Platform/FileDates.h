#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace kv::FileDates {

// The creation (birth) time of a file, when the file system records one; a
// link's own, not its target's.
std::optional<QDateTime> creationDate(const QString& path);

} // namespace kv::FileDates
