/*
 * Renames an unreadable data file to a dated name in the same folder, working through the folder's
 * descriptor. It tries numbered names until one is free, and gives an empty string on any other
 * failure.
 */
#include "Files/DataFiles.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace kv::DataFiles {

QString setAsideUnreadable(const QString& path)
{
    const QFileInfo info(path);
    // Drops just the last suffix: "a.b.json" keeps "a.b".
    const QString stem = info.completeBaseName();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // Renamed inside the trusted folder by its descriptor; a refused folder
    // is left as it is.
    const PrivateFiles::TrustedFolder folder = PrivateFiles::openTrusted(info.absolutePath());
    if (!folder.isOpen())
        return {};
    const QByteArray from = Paths::toNative(info.fileName());
    // The first try has no number; later ones run from -2 to -999.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1.unreadable-%2.json").arg(stem, stamp)
                                    : QStringLiteral("%1.unreadable-%2-%3.json").arg(stem, stamp).arg(n);
        const QByteArray to = Paths::toNative(name);
        // The kernel refuses a taken name in the same step as the rename, so no existing file is
        // replaced.
        if (::renameat2(folder.fd(), from.constData(), folder.fd(), to.constData(), RENAME_NOREPLACE) == 0)
            return Paths::join(info.absolutePath(), name);
        if (errno == EINVAL) {
            // A file system that cannot refuse replacement itself.
            struct stat st {};
            // Links are not followed, so even a dangling link counts as a taken name.
            if (::fstatat(folder.fd(), to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            if (::renameat(folder.fd(), from.constData(), folder.fd(), to.constData()) == 0)
                return Paths::join(info.absolutePath(), name);
            return {};
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace kv::DataFiles
