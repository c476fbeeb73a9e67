#include "Platform/LocalPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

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

QString fromUrlOrPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return url.toString();
    // A URL naming another host keeps Qt's "//host/path" form.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return url.toLocalFile();
    // Qt turns escapes that are not UTF-8 into U+FFFD or leaves them escaped;
    // the bytes themselves name the file.
    return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString fromUrlOrPath(const QString& urlOrPath)
{
    if (!urlOrPath.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return urlOrPath;
    return fromUrlOrPath(QUrl(urlOrPath));
}

} // namespace kv::Paths
