#pragma once

#include <cstring>
#include <string>

namespace kv {

// The system's own text for an errno value: the one place where an errno
// becomes words (scripts/check-error-texts.sh). The plain string serves the
// root helper, which links no Qt.
inline std::string sysErrorText(int err) { return std::strerror(err); }

} // namespace kv

#if __has_include(<QString>)
#include <QString>

namespace kv {

// The same, in the user's locale, for what the application shows.
inline QString sysError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

} // namespace kv
#endif
