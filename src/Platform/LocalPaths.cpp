#include "Platform/LocalPaths.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace kv::Paths {

QString nearestExisting(const QString& path)
{
    QString p = QDir::cleanPath(path);
    struct stat st {};
    while (p != QLatin1String("/") && ::lstat(toNative(p).constData(), &st) != 0)
        p = QFileInfo(p).absolutePath();
    return p;
}

std::optional<quint64> deviceOfNearest(const QString& path, LastLink link)
{
    const QString clean = QDir::cleanPath(path);
    const QString existing = nearestExisting(clean);
    return deviceOf(existing, existing == clean ? link : LastLink::follow);
}

} // namespace kv::Paths
