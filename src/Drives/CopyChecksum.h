#pragma once

#include "Platform/Result.h"

#include <QString>
#include <atomic>
#include <functional>

namespace kv::CopyChecksum {

// Compares the BLAKE2b-256 checksum of every regular file below `source` (or
// of `source` itself) with that of the file at the same place below `copy`.
// The copy's cached pages are dropped before it is read, so what is checked
// is what the drive holds. `progress` receives the source bytes checked so
// far; setting `stop` ends the check as a failure.
Result<void, QString> compare(const QString& source, const QString& copy,
                              const std::function<void(qint64)>& progress = {},
                              const std::atomic<bool>* stop = nullptr);

} // namespace kv::CopyChecksum
