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

namespace {

bool isVolatileFileSystem(const QString& fsType)
{
    return fsType == QLatin1String("tmpfs") || fsType == QLatin1String("ramfs") ||
           fsType == QLatin1String("devtmpfs") || fsType == QLatin1String("zram");
}

bool isSystemMount(const QString& mountPoint)
{
    static const QStringList system = {
        QStringLiteral("/tmp"), QStringLiteral("/var"),  QStringLiteral("/usr"),  QStringLiteral("/opt"),
        QStringLiteral("/home"), QStringLiteral("/root"), QStringLiteral("/nix"), QStringLiteral("/gnu"),
        QStringLiteral("/efi"),  QStringLiteral("/boot"), QStringLiteral("/run"), QStringLiteral("/snap"),
    };
    for (const QString& s : system)
        if (mountPoint == s || (Paths::isSameOrInside(mountPoint, s) && s != QLatin1String("/run")))
            return true;
    // /run holds only runtime state, except the desktop's removable-media mounts.
    return Paths::isSameOrInside(mountPoint, QStringLiteral("/run")) &&
           !Paths::isSameOrInside(mountPoint, QStringLiteral("/run/media"));
}

QString homeMountPoint()
{
    const auto v = Volumes::volumeFor(Paths::home());
    return v ? v->mountPoint : QString();
}

bool writeTest(const QString& folder)
{
    const QString probe = Paths::join(
        folder, QStringLiteral(".kestrelvault_writetest_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    QSaveFile f(probe);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("test");
    if (!f.commit())
        return false;
    return QFile::remove(probe);
}

} // namespace

bool isExternalVolume(const MountedVolume& volume, const QString& homeMount)
{
    if (volume.isRoot || volume.isReadOnly || isVolatileFileSystem(volume.fsType))
        return false;
    if (!homeMount.isEmpty() && volume.mountPoint == homeMount)
        return false;
    if (volume.isRemovable)
        return true;
    return !isSystemMount(volume.mountPoint);
}

QStringList externalVolumePaths()
{
    const QString home = homeMountPoint();
    QStringList out;
    for (const MountedVolume& v : Volumes::mounted())
        if (isExternalVolume(v, home))
            out << v.mountPoint;
    return out;
}

bool isOnExternalVolume(const QString& path)
{
    const auto v = Volumes::volumeFor(path);
    return v && isExternalVolume(*v, homeMountPoint());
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
    h.isWritable = exists && writeTest(path);
    h.isExternal = (volume && volume->isRemovable && !volume->isRoot) || isOnExternalVolume(path);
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
