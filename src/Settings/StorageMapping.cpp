/*
 * Holds the rules for moving large home folders to another drive, as free functions without state
 * of their own. A scan turns folders into candidates, the space rule compares their total with the
 * target's free space, refusal() rejects targets that overlap a chosen folder, and targetVolume()
 * names the mount point a run depends on. Both path checks compare resolved paths, so a link
 * cannot hide where a target really lies.
 */
#include "Settings/StorageMapping.h"

#include "Platform/Paths.h"
#include "Platform/Volumes.h"
#include "Settings/DriveScan.h"

#include <QDir>
#include <QFileInfo>

namespace kv::StorageMapping {

namespace {
// The path with every link resolved, also for a path that does not exist
// yet (its deepest existing ancestor is resolved).
QString resolved(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist, so the loop climbs until an
    // ancestor resolves and then puts the missing part back. If /media/a exists but /media/a/x/y
    // does not, rest grows from "y" to "x/y" and is joined to the resolved /media/a.
    QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!clean.isEmpty()) {
        const QString canonical = QFileInfo(clean).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : Paths::join(canonical, rest);
        const QString name = QFileInfo(clean).fileName();
        rest = rest.isEmpty() ? name : Paths::join(name, rest);
        const QString parent = QFileInfo(clean).path();
        // The root is its own parent; without this test the climb could not end there.
        if (parent == clean)
            break;
        clean = parent;
    }
    return QDir::cleanPath(path);
}
} // namespace

QList<Folder> homeFolders()
{
    // Each shown under its own name: ~/Videos is "Videos", not "Movies".
    const auto folder = [](const QString& path, const char* icon) {
        return Folder{QFileInfo(path).fileName(), path, QString::fromLatin1(icon)};
    };
    return {
        folder(Paths::downloads(), "arrow.down.circle.fill"),
        folder(Paths::movies(), "film.fill"),
        folder(Paths::music(), "music.note.list"),
        folder(Paths::pictures(), "photo.on.rectangle.angled.fill"),
    };
}

QList<Candidate> scan(const QList<Folder>& folders, const std::function<qint64(const QString&)>& measure)
{
    QList<Candidate> out;
    for (const Folder& f : folders) {
        const QFileInfo fi(f.path);
        // A folder that already is a link has been moved before; moving the
        // link would move nothing and register it twice.
        if (fi.isSymLink() || !fi.exists())
            continue;
        // Measured after the link and existence tests, so skipped folders cost no measuring.
        const qint64 size = measure(f.path);
        // Strictly larger: a folder of exactly 100,000,000 bytes is not offered.
        if (size > minimumFolderSize)
            out << Candidate{f.name, f.path, f.icon, size, true};
    }
    return out;
}

qint64 totalSelected(const QList<Candidate>& candidates)
{
    qint64 total = 0;
    for (const Candidate& c : candidates)
        if (c.isSelected)
            total += c.size;
    return total;
}

bool spaceRuleFails(const std::optional<DriveHealth>& target, qint64 totalToMove)
{
    // Moving 45.8 GB needs 46.3 GB free. Exactly that much passes; one byte less fails. An unknown
    // target gives false, so the rule does not block.
    return target && target->freeSpace < totalToMove + spareSpace;
}

std::optional<QString> refusal(const QString& target, const QList<Candidate>& selected)
{
    if (target.trimmed().isEmpty())
        return QStringLiteral("No link target is chosen. Go back one step and choose the drive or folder that "
                              "receives your folders.");
    const QString t = resolved(target);
    for (const Candidate& c : selected) {
        const QString folder = resolved(c.path);
        const QString outside = QStringLiteral(" Choose a link target outside the folders you move.");
        // Equality comes before the two containment tests so that the folder itself gets its own
        // message.
        if (t == folder)
            return QStringLiteral("The link target is the %1 folder itself.").arg(c.name) + outside;
        if (Paths::isSameOrInside(t, folder))
            return QStringLiteral("The link target lies inside the %1 folder.").arg(c.name) + outside;
        // The same test with the arguments swapped: here the folder lies within the target.
        if (Paths::isSameOrInside(folder, t))
            return QStringLiteral("The link target contains the %1 folder.").arg(c.name) + outside;
    }
    return std::nullopt;
}

Result<QString, QString> targetVolume(const QString& target)
{
    const QString t = resolved(target);
    // Asked before the volume lookup, because a path under an unmounted drive's folder could
    // otherwise be taken for one on the startup disk and succeed with an empty mount point.
    if (Volumes::isDriveAway(t))
        return Result<QString, QString>::failure(
            QStringLiteral("The drive that holds %1 is not connected, so nothing was moved. Connect it and try again.")
                .arg(target));
    const std::optional<MountedVolume> volume = Volumes::volumeFor(t);
    if (volume && !volume->isRoot)
        return Result<QString, QString>::success(volume->mountPoint);
    return Result<QString, QString>::success(QString());
}

DriveHealth sandboxDrive()
{
    DriveHealth d;
    d.path = QStringLiteral("/Sandbox/Drive");
    d.name = QStringLiteral("Sandbox Drive");
    // The sandbox figures pass the space rule with everything selected: 45.8 + 124 + 12.5 GB is
    // 182.3 GB, and with the spare 0.5 GB still below the 200 GB free.
    d.totalSpace = 500'000'000'000;
    d.freeSpace = 200'000'000'000;
    d.isWritable = true;
    d.isExternal = true;
    return d;
}

QList<Candidate> sandboxCandidates()
{
    return {
        {QStringLiteral("Demo Downloads"), QStringLiteral("/Sandbox/Downloads"), QStringLiteral("arrow.down.circle.fill"),
         45'800'000'000, true},
        {QStringLiteral("Sample Movies"), QStringLiteral("/Sandbox/Movies"), QStringLiteral("film.fill"),
         124'000'000'000, true},
        {QStringLiteral("Test Projects"), QStringLiteral("/Sandbox/Projects"), QStringLiteral("hammer.fill"),
         12'500'000'000, true},
    };
}

} // namespace kv::StorageMapping
