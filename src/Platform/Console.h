#pragma once

#include <QString>

namespace kv::Console {

// Writes one line to standard output, whole, from any thread.
void line(const QString& text);

} // namespace kv::Console
