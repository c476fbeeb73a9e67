#pragma once

#include <QString>

namespace kv::DemoDebugLog {

// Appends "[time] message\n" to Desktop/Kestrelvault_Debug_Log.txt, creating
// the file when missing. Never reports a failure; safe from any thread.
void log(const QString& message);

// The log file's path, resolved at call time.
QString logPath();

} // namespace kv::DemoDebugLog
