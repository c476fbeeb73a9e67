#include "Linking/LinkUtils.h"

#include "Platform/Console.h"
#include "Platform/FileWalker.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <cerrno>
#include <cstring>

namespace kv::LinkUtils {

bool writeProbe(const QString& folder, const QString& namePrefix)
{
    const QString probe =
        Paths::join(folder, namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QSaveFile f(probe);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("test");
    if (!f.commit())
        return false;
    return QFile::remove(probe);
}

std::optional<DriveHealth> checkDriveHealth(const QString& path)
{
    DriveHealth h;
    h.path = path;
    h.name = QFileInfo(path).fileName();
    if (h.name.isEmpty())
        h.name = path;
    qint64 total = 0;

    const bool exists = QFileInfo::exists(path);
    std::optional<MountedVolume> volume = exists ? Volumes::volumeFor(path) : std::nullopt;
    if (volume) {
        total = volume->totalBytes;
        h.freeSpace = volume->availableBytes;
        if (!volume->name.isEmpty() && volume->name != QLatin1String("/"))
            h.name = volume->name;
    }
    if (total == 0) {
        struct statvfs sv;
        if (::statvfs(QFile::encodeName(path).constData(), &sv) == 0) {
            total = static_cast<qint64>(sv.f_blocks) * static_cast<qint64>(sv.f_frsize);
            h.freeSpace = static_cast<qint64>(sv.f_bavail) * static_cast<qint64>(sv.f_frsize);
        } else {
            Console::line(QStringLiteral("Fallback attributes check failed for %1: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            total = 0;
        }
    }
    h.totalSpace = total;
    h.isWritable = exists && writeProbe(path, QStringLiteral(".kestrelvault_writetest_"));
    h.isExternal = volume && volume->isExternalDrive;
    if (exists)
        h.mountPoint = MountTable::mountPointOf(path);
    return h;
}

qint64 calculateTotalSize(const QString& path, const std::atomic<bool>* cancel)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return 0;
    if (fi.isDir()) {
        const QString root = fi.isSymLink() ? fi.canonicalFilePath() : path;
        return FileWalker::logicalSize(root, cancel);
    }
    return fi.size();
}

} // namespace kv::LinkUtils
