#pragma once

#include <QString>
#include <QTime>

namespace kv::DebugLogger {

// The log file: Desktop/Kestrelvault_Debug_Log.txt (resolved on each call).
QString logPath();

// The line written for `message` at the given clock time: "[3:04:05 PM] message\n".
QString formatLine(const QString& message, const QTime& time);

// Appends one time-stamped line. Callable from any thread; never fails
// visibly. Lines from several threads never overwrite one another.
void log(const QString& message);

} // namespace kv::DebugLogger
