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

// Memory style: the same form in 1024-based units (1 KB = 1,024 bytes),
// 1,073,741,824 -> "1 GB".
QString memory(qint64 bytes);

} // namespace kv::ByteFormat
