#pragma once

#include <QString>

#include <cstring>

namespace kv {

// The system's own text for an errno value, in the user's locale.
inline QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace kv
