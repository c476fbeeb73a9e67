/*
 * Reads the list of linked items kept on a drive, finds where the copies of given rows lie there,
 * and decides whether a row known only to the drive may be linked. The functions share no state:
 * rows go into findOnDrive(), and what it finds can be put to refusalForDriveRow() one by one.
 */
#include "Drives/DriveAdoption.h"

#include "Drives/DriveManager.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <QFileInfo>

namespace kv::DriveAdoption {

Result<QList<LinkedFile>, QString> rowsOnDrive(const QString& drive)
{
    using R = Result<QList<LinkedFile>, QString>;
    // Whoever wrote the drive chose what stands at that name, and its size.
    QFile f;
    // O_NOFOLLOW makes the open fail when the list's own name is a symbolic link. A failed open, a
    // missing file included, gives an empty list, while a file that opens but does not decode is
    // an error.
    if (!RegularFile::openForReading(f, Paths::join(Paths::join(drive, DriveManager::markerName), LinkRegistryStore::fileName),
                                     nullptr, O_NOFOLLOW))
        return R::success({});
    const auto decoded = readRegistry(f);
    if (!decoded.ok())
        return R::failure(QStringLiteral("The drive’s list of linked items (%1/%2) could not be read: %3")
                              .arg(DriveManager::markerName, LinkRegistryStore::fileName, decoded.error()));
    return decoded;
}

QList<Found> findOnDrive(const QString& drive, const QList<LinkedFile>& rows)
{
    const QString root = QDir::cleanPath(drive);
    QList<Found> out;
    for (const LinkedFile& row : rows) {
        const QString recorded = QDir::cleanPath(row.destinationPath);
        if (Paths::isSameOrInside(recorded, root)) {
            // A row recorded on this drive is settled here: if its copy is gone, no shorter tail
            // is tried. The root itself is never taken for a copy.
            if (recorded != root && QFileInfo::exists(recorded))
                out << Found{row, recorded};
            continue;
        }
        const QStringList parts = recorded.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // With "/media/u/Old/Docs/a.pdf" recorded, the tries below the root are
        // "u/Old/Docs/a.pdf", "Old/Docs/a.pdf", "Docs/a.pdf" and "a.pdf". The first match wins, so
        // the longest tail does.
        for (qsizetype k = 1; k < parts.size(); ++k) {
            const QString candidate = Paths::join(root, parts.mid(k).join(QLatin1Char('/')));
            if (!QFileInfo::exists(candidate))
                continue;
            // A row without a positive size is matched by its path alone.
            if (row.fileSize > 0 && LinkUtils::calculateTotalSize(candidate) != row.fileSize)
                continue;
            out << Found{row, candidate};
            break;
        }
    }
    return out;
}

std::optional<QString> refusalForDriveRow(const Found& found, const QString& drive, const QString& home)
{
    if (const auto why = LinkService::linkPlacementRefusal(found.row.originalPath, home))
        return why;
    // The copy itself must be on this drive, not reached through a link on it.
    const QString realDrive = QFileInfo(QDir::cleanPath(drive)).canonicalFilePath();
    const QString realCopy = QFileInfo(found.copy).canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a copy that vanished after
    // the search is refused too.
    if (realDrive.isEmpty() || realCopy.isEmpty() || realCopy == realDrive || !Paths::isSameOrInside(realCopy, realDrive))
        return QStringLiteral("its copy is not on this drive");
    return std::nullopt;
}

} // namespace kv::DriveAdoption
