#include "Files/DataFiles.h"

#include "Platform/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace kv::DataFiles {

QString setAsideUnreadable(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.completeBaseName();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QByteArray from = Paths::toNative(path);
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1.unreadable-%2.json").arg(stem, stamp)
                                    : QStringLiteral("%1.unreadable-%2-%3.json").arg(stem, stamp).arg(n);
        const QString aside = Paths::join(info.absolutePath(), name);
        const QByteArray to = Paths::toNative(aside);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EINVAL && !QFileInfo::exists(aside)) {
            // A file system that cannot refuse replacement itself.
            if (::rename(from.constData(), to.constData()) == 0)
                return aside;
            return {};
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace kv::DataFiles
