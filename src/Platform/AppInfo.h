#pragma once

#include <QString>

// The installed application's own facts: its name, the version the build was
// made from (the project version) and the build number.
namespace kv::AppInfo {

QString name();
// "1.0"; never empty.
QString shortVersion();
// "1"; never empty.
QString buildNumber();
// The icon's name in the desktop's icon theme.
QString iconName();
// The product's web site, without a trailing slash.
QString website();

} // namespace kv::AppInfo
