#include "Linking/LinkUtils.h"

#include "Platform/Console.h"
#include "Platform/SysError.h"
#include "Files/FaultHook.h"
#include "Files/FileWalker.h"
#include "Files/Journal.h"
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

bool sameFileSystem(const QString& item, const QString& target)
{
    // The target itself may be a mount point or a link to one: followed. A
    // target that is not there (a drive unplugged) tells nothing; its nearest
    // folder would be the startup disk's.
    const auto there = Paths::deviceOf(QDir::cleanPath(target));
    return there && Paths::deviceOfNearest(item, Paths::LastLink::noFollow) == there;
}

bool freesSpace(const LinkedFile& link)
{
    // The link stands where the item stood; its folder tells the item's disk.
    return !sameFileSystem(QFileInfo(link.originalPath).absolutePath(), link.destinationPath);
}

bool writeProbe(const QString& folder, const QString& namePrefix)
{
    const QString probe =
        Paths::join(folder, namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Noted first, so that a probe left by a kill goes at the next start.
    JournalRecord note = JournalRecord::noteLeftover(probe, JournalRecord::fileSystemOf(folder));
    QSaveFile f(probe);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) {
        f.write("test");
        ok = f.commit();
    }
    FaultHook::hit(QStringLiteral("probe.written"), probe);
    if (ok)
        ok = QFile::remove(probe);
    if (ok || !QFileInfo::exists(probe))
        note.finish();
    return ok;
}

bool isExternalPath(const QString& path, const MountedVolume* volume)
{
    // Below the drives' mount folders a path counts as external by its place
    // alone, so an unplugged drive's folder still reads as one.
    return (volume && volume->isExternalDrive) || Volumes::isUnderDriveMountFolder(QDir::cleanPath(path));
}

std::optional<DriveHealth> checkDriveHealth(const QString& path)
{
    DriveHealth h;
    h.path = path;
    h.name = QFileInfo(path).fileName();
    if (h.name.isEmpty())
        h.name = path;
    qint64 total = 0;

    // The empty mount folder of an unplugged drive would answer with the
    // startup disk's figures, and a probe would write onto the startup disk.
    const bool away = Volumes::isDriveAway(path);
    const bool exists = !away && QFileInfo::exists(path);
    std::optional<MountedVolume> volume = exists ? Volumes::volumeFor(path) : std::nullopt;
    if (volume) {
        total = volume->totalBytes;
        h.freeSpace = volume->availableBytes;
        if (!volume->name.isEmpty() && volume->name != QLatin1String("/"))
            h.name = volume->name;
    }
    // Whatever stands below an unplugged drive's mount folder lies on the
    // startup disk and is asked nothing; a path that is not there says so,
    // wherever it lies.
    if (total == 0 && !(away && QFileInfo::exists(path))) {
        struct statvfs sv;
        const int rc = ::statvfs(QFile::encodeName(path).constData(), &sv);
        const int err = errno;
        if (rc != 0) {
            Console::line(QStringLiteral("Fallback attributes check failed for %1: %2").arg(path, sysError(err)));
        } else if (!away) {
            total = static_cast<qint64>(sv.f_blocks) * static_cast<qint64>(sv.f_frsize);
            h.freeSpace = static_cast<qint64>(sv.f_bavail) * static_cast<qint64>(sv.f_frsize);
        }
    }
    h.totalSpace = total;
    h.isWritable = exists && writeProbe(path, QStringLiteral(".kestrelvault_writetest_"));
    h.isExternal = isExternalPath(path, volume ? &*volume : nullptr);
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
