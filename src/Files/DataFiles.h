#pragma once

#include <QString>

// The application's own data files (lists it keeps in the data folder).
namespace kv::DataFiles {

// Keeps a data file that could not be read under a dated name beside it,
// "<name>.unreadable-<yyyy-MM-dd-HHmmss>.json" (with "-2", "-3" … when that
// name is taken), so that a later save never overwrites what the user had.
// Gives the new path, or an empty string when the file could not be renamed.
QString setAsideUnreadable(const QString& path);

} // namespace kv::DataFiles
