#include "Drives/DriveAdoption.h"

#include "Drives/DriveManager.h"
#include "Linking/LinkUtils.h"
#include "Linking/LinkService.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::DriveAdoption {

QList<LinkedFile> rowsOnDrive(const QString& drive)
{
    QFile f(Paths::join(Paths::join(drive, DriveManager::markerName), LinkService::registryFileName));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const auto decoded = decodeRegistry(f.readAll());
    return decoded.ok() ? decoded.value() : QList<LinkedFile>();
}

QList<Found> findOnDrive(const QString& drive, const QList<LinkedFile>& rows)
{
    const QString root = QDir::cleanPath(drive);
    QList<Found> out;
    for (const LinkedFile& row : rows) {
        const QString recorded = QDir::cleanPath(row.destinationPath);
        if (Paths::isSameOrInside(recorded, root)) {
            if (recorded != root && QFileInfo::exists(recorded))
                out << Found{row, recorded};
            continue;
        }
        const QStringList parts = recorded.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype k = 1; k < parts.size(); ++k) {
            const QString candidate = Paths::join(root, parts.mid(k).join(QLatin1Char('/')));
            if (!QFileInfo::exists(candidate))
                continue;
            if (row.fileSize > 0 && LinkUtils::calculateTotalSize(candidate) != row.fileSize)
                continue;
            out << Found{row, candidate};
            break;
        }
    }
    return out;
}

namespace {

// The components of `path` below `ancestor`, or nothing when it is not below.
std::optional<QStringList> partsBelow(const QString& path, const QString& ancestor)
{
    if (path == ancestor || !Paths::isSameOrInside(path, ancestor))
        return std::nullopt;
    const QString rest = ancestor == QLatin1String("/") ? path.mid(1) : path.mid(ancestor.size() + 1);
    return rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool anyHidden(const QStringList& parts)
{
    for (const QString& p : parts)
        if (p.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

} // namespace

std::optional<QString> refusalForDriveRow(const Found& found, const QString& drive, const QString& home)
{
    const QString original = found.row.originalPath;
    if (original.isEmpty() || !QDir::isAbsolutePath(original))
        return QStringLiteral("it has no full path");
    const QString path = QDir::cleanPath(original);
    const QString cleanHome = QDir::cleanPath(home);
    const std::optional<QStringList> parts = partsBelow(path, cleanHome);
    if (!parts)
        return QStringLiteral("%1 is outside your home folder").arg(path);
    if (anyHidden(*parts))
        return QStringLiteral("%1 is a hidden file or lies in a hidden folder").arg(Paths::withTilde(path));
    const QString parent = QFileInfo(path).absolutePath();
    const QFileInfo parentInfo(parent);
    if (!parentInfo.isDir())
        return QStringLiteral("its folder %1 does not exist").arg(Paths::withTilde(parent));
    // A link among the folders could lead out of the home folder or into a hidden one.
    const QString realHome = QFileInfo(cleanHome).canonicalFilePath();
    const QString realParent = parentInfo.canonicalFilePath();
    const std::optional<QStringList> realParts = partsBelow(realParent + QStringLiteral("/x"), realHome);
    if (realHome.isEmpty() || realParent.isEmpty() || !realParts || anyHidden(*realParts))
        return QStringLiteral("its folder %1 leads outside your home folder or into a hidden folder")
            .arg(Paths::withTilde(parent));
    // The copy itself must be on this drive, not reached through a link on it.
    const QString realDrive = QFileInfo(QDir::cleanPath(drive)).canonicalFilePath();
    const QString realCopy = QFileInfo(found.copy).canonicalFilePath();
    if (realDrive.isEmpty() || realCopy.isEmpty() || realCopy == realDrive || !Paths::isSameOrInside(realCopy, realDrive))
        return QStringLiteral("its copy is not on this drive");
    return std::nullopt;
}

} // namespace kv::DriveAdoption
