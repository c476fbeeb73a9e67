/*
 * Returns constant texts about the application; only the version and build number pass through
 * orFallback() first.
 */
#include "Platform/AppInfo.h"

#include "AppVersion.h"

namespace kv::AppInfo {

namespace {
QString orFallback(const char* value, const char* fallback)
{
    // Trimmed before the test, so a blank value counts as missing: " " gives the fallback, " 2 "
    // gives "2".
    const QString v = QString::fromUtf8(value).trimmed();
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}
} // namespace

QString name() { return QStringLiteral("Kestrelvault"); }
QString shortVersion() { return orFallback(KV_SHORT_VERSION, "1.0"); }
QString buildNumber() { return orFallback(KV_BUILD_NUMBER, "1"); }
QString iconName() { return QStringLiteral("kestrelvault"); }
QString website() { return QStringLiteral("https://kestrelvault.app"); }

} // namespace kv::AppInfo
