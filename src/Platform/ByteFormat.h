#pragma once

#include <QString>

// The one formatter for byte counts shown anywhere in the application:
// decimal units (1 KB = 1,000 bytes) in file style, English number format.
namespace kv::ByteFormat {

// Units bytes to TB allowed: 0 -> "Zero bytes", 1 -> "1 byte", 999 -> "999 bytes",
// 1,500,000 -> "1.5 MB", 12,345,678,901 -> "12.35 GB".
QString file(qint64 bytes);

// The formatter's default unit set: as file(), but zero reads "Zero KB".
QString fileDefaultUnits(qint64 bytes);

} // namespace kv::ByteFormat
