#include "Linking/LinkWork.h"

#include "Linking/LinkUtils.h"
#include "Platform/Console.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Files/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace kv::LinkWork {

bool hasDotDotComponent(const QString& path) { return path.split(QLatin1Char('/')).contains(QStringLiteral("..")); }

bool isDirectoryNoFollow(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::toNative(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isSymlink(const QString& path)
{
    struct stat st;
    return ::lstat(Paths::toNative(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool pointsTo(const QString& link, const QString& target)
{
    if (!isSymlink(link))
        return false;
    const QString to = QFile::symLinkTarget(link);
    return !to.isEmpty() && QDir::cleanPath(to) == QDir::cleanPath(target);
}

QString workingName(const QString& folder, const QString& purpose)
{
    // The item's own name is left out, so an item whose name is as long as
    // the file system allows still gets one.
    return Paths::join(folder, QStringLiteral(".kestrelvault-%1-%2")
                                   .arg(purpose, QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

QString freeNumberedPath(const QString& destination)
{
    if (!TreeCopy::entryExists(destination))
        return destination;
    const QString parent = QFileInfo(destination).absolutePath();
    const QString name = QFileInfo(destination).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot + 1) : QString();
    for (qint64 n = 1;; ++n) {
        QString candidate = base + QLatin1Char('_') + QString::number(n);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        const QString path = Paths::join(parent, candidate);
        if (!TreeCopy::entryExists(path))
            return path;
    }
}

namespace {

bool statPath(const QString& path, struct stat& st) { return ::stat(Paths::toNative(path).constData(), &st) == 0; }

// The path with its existing ancestors resolved, so links inside a
// destination path cannot hide that it lies inside the item being moved.
QString resolveExisting(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!existing.isEmpty() && existing != QLatin1String("/") && !TreeCopy::entryExists(existing)) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        resolved = existing;
    for (const QString& r : rest)
        resolved = Paths::join(resolved, r);
    return resolved;
}

// Removes the empty folders from `deepest` up to, not including, `keep`:
// those a move created before it learned the drive had gone.
void removeCreatedFolders(const QString& deepest, const QString& keep)
{
    for (QString p = QDir::cleanPath(deepest); p != keep && Paths::isSameOrInside(p, keep);
         p = QFileInfo(p).absolutePath()) {
        if (::rmdir(Paths::toNative(p).constData()) != 0)
            break;
    }
}

LinkError refused(const QString& text) { return LinkError{LinkError::Kind::refused, text}; }

QString changedMessage(const QString& name)
{
    return QStringLiteral("“%1” changed while it was being moved, so it was left where it is and the copy was "
                          "discarded. Try again once nothing is writing to it.")
        .arg(name);
}

QString unrecordedMessage(const QString& name, const QString& why)
{
    return QStringLiteral("“%1” was not moved: the move couldn’t be recorded in progress (%2).").arg(name, why);
}

} // namespace

std::optional<QString> mountProblem(const QString& item)
{
    bool itself = false;
    const auto mount = MountTable::mountedDriveAt(item, &itself);
    if (!mount)
        return std::nullopt;
    if (itself)
        return QStringLiteral("“%1” is a mounted drive, not a folder of this disk, so it can’t be moved and linked.")
            .arg(Paths::fileName(item));
    return QStringLiteral("“%1” holds the mounted drive at %2, so it can’t be moved. Unmount the drive first.")
        .arg(Paths::fileName(item), *mount);
}

std::optional<QString> volumeProblem(const QString& destination, const QString& volume)
{
    const QString vol = QDir::cleanPath(volume);
    const QString driveName = vol == QLatin1String("/") ? vol : Paths::fileName(vol);
    const QString notConnected =
        QStringLiteral("The drive “%1” is not connected, so nothing was moved. Connect it and try again.").arg(driveName);
    if (!Paths::isSameOrInside(destination, vol))
        return QStringLiteral("The destination %1 is not on the drive “%2”. Choose the destination again.")
            .arg(destination, driveName);
    struct stat volSt, rootSt;
    if (!statPath(vol, volSt))
        return notConnected;
    if (vol != QLatin1String("/")) {
        // An unmounted drive leaves its mount point behind as an empty
        // folder of the startup disk.
        if (!MountTable::isMountPoint(vol))
            return notConnected;
        if (statPath(QStringLiteral("/"), rootSt) && rootSt.st_dev == volSt.st_dev)
            return notConnected;
    }
    if (Paths::deviceOfNearest(QFileInfo(destination).absolutePath()) != static_cast<quint64>(volSt.st_dev))
        return notConnected;
    return std::nullopt;
}

LinkedFile rowOf(const JournalRecord& record, bool evacuated)
{
    const QJsonObject f = record.fields();
    LinkedFile row;
    row.id = QUuid::fromString(f.value(QStringLiteral("rowId")).toString());
    row.originalPath = f.value(QStringLiteral("originalPath")).toString();
    row.destinationPath = f.value(QStringLiteral("final")).toString();
    row.fileName = f.value(QStringLiteral("name")).toString();
    row.fileSize = evacuated ? 0 : static_cast<qint64>(f.value(QStringLiteral("size")).toDouble());
    row.mediaType = evacuated ? QStringLiteral("Folder") : f.value(QStringLiteral("mediaType")).toString();
    row.dateLinked = f.value(QStringLiteral("dateLinked")).toDouble();
    return row;
}

MoveOutcome moveWork(const QString& filePath, const QString& destinationPath, const QString& volume,
                     const LinkService::FileOps& ops, const std::function<void(qint64)>& onSize,
                     const TreeCopy::ProgressFn& progress, const std::atomic<bool>* stop)
{
    MoveOutcome out;
    auto fail = [&out](LinkError e) {
        out.error = std::move(e);
        out.record.finish();
        return out;
    };

    if (stop && stop->load())
        return fail(refused(QStringLiteral("Kestrelvault is quitting, so nothing was moved.")));
    if (!QDir::isAbsolutePath(filePath) || !QDir::isAbsolutePath(destinationPath))
        return fail(refused(QStringLiteral("The item and its destination must be given as full paths.")));
    if (hasDotDotComponent(destinationPath))
        return fail(refused(QStringLiteral("The destination “%1” contains “..”; choose the folder directly.")
                                .arg(destinationPath)));
    const QString file = QDir::cleanPath(filePath);
    const QString destination = QDir::cleanPath(destinationPath);
    const QString name = Paths::fileName(file);
    if (!TreeCopy::entryExists(file))
        return fail(LinkError{LinkError::Kind::fileSystem, QStringLiteral("The file “%1” doesn’t exist.").arg(name)});
    if (isSymlink(file))
        return fail(refused(QStringLiteral("“%1” is already a link to another place, so it was not moved again.")
                                .arg(name)));
    if (file == QLatin1String("/") || Paths::isSameOrInside(Paths::home(), file) ||
        Paths::isSameOrInside(Paths::dataFolder(), file))
        return fail(refused(QStringLiteral("“%1” holds your home folder or Kestrelvault’s own data and can’t be moved.")
                                .arg(name.isEmpty() ? file : name)));
    const QString realFile = QFileInfo(file).canonicalFilePath();
    if (Paths::isSameOrInside(destination, file) || Paths::isSameOrInside(resolveExisting(destination), realFile))
        return fail(refused(QStringLiteral("The destination lies inside “%1”, the item being moved. Choose a folder "
                                           "on another drive.")
                                .arg(name)));
    // A mounted drive is not this disk's to move, and a drive inside the item
    // would be copied with it and then end up in the Trash.
    if (const auto why = mountProblem(file))
        return fail(refused(*why));
    if (!volume.isEmpty())
        if (const auto why = volumeProblem(destination, volume))
            return fail(LinkError{LinkError::Kind::driveNotConnected, *why});

    // 1-2: the folder that receives the copy.
    const QString parent = QFileInfo(destination).absolutePath();
    if (!TreeCopy::entryExists(parent)) {
        const QString existing = Paths::nearestExisting(parent);
        if (!QDir().mkpath(parent))
            return fail(LinkError{LinkError::Kind::fileSystem,
                                  QStringLiteral("The folder “%1” couldn’t be created.").arg(Paths::fileName(parent))});
        // The drive may have gone between the check and the folder.
        if (!volume.isEmpty() && Paths::deviceOf(parent) != Paths::deviceOf(volume)) {
            removeCreatedFolders(parent, existing);
            return fail(LinkError{LinkError::Kind::driveNotConnected, *volumeProblem(destination, volume)});
        }
    }
    // 3: never overwrite what stands at the destination.
    QString finalPath = freeNumberedPath(destination);

    // 4-5: measure, then make sure it fits.
    const qint64 size = LinkUtils::calculateTotalSize(file);
    if (onSize)
        onSize(size);
    const auto health = LinkUtils::checkDriveHealth(parent);
    if (health && health->freeSpace < size)
        return fail(LinkError{LinkError::Kind::externalDriveFull, QStringLiteral("Not enough space.")});

    // 6-7: copy under a hidden working name, prove the copy whole, then give
    // it its name. A copy cut short (a crash, a pulled cable, quitting) is
    // never mistaken for a whole one, and an item that appears at the chosen
    // name meanwhile is never replaced: the copy takes the next free number.
    const QString staging = workingName(parent, QStringLiteral("partial"));
    out.record = JournalRecord(moveKind, {
                                             {QStringLiteral("name"), name},
                                             {QStringLiteral("originalPath"), file},
                                             {QStringLiteral("volume"), volume},
                                             {QStringLiteral("staging"), staging},
                                             {QStringLiteral("final"), finalPath},
                                             {QStringLiteral("rowId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                             {QStringLiteral("size"), double(size)},
                                             {QStringLiteral("mediaType"), mediaTypeForPath(file)},
                                         });
    if (const auto r = out.record.step(QStringLiteral("copying")); !r.ok())
        return fail(refused(unrecordedMessage(name, r.error())));
    TreeCopy::SourceState seen;
    if (auto r = TreeCopy::copy(file, staging, progress, stop, &seen); !r.ok()) {
        if (seen.changedDuringCopy)
            return fail(LinkError{LinkError::Kind::sourceChanged, changedMessage(name)});
        return fail(LinkError{LinkError::Kind::copyFailed, r.error()});
    }
    if (auto r = TreeCopy::verify(file, staging); !r.ok()) {
        Console::line(QStringLiteral("[MoveAndLink] Verification failed: ") + r.error());
        TreeCopy::removeTree(staging);
        // A copy that differs because the item changed says so.
        if (!TreeCopy::unchangedSince(file, seen))
            return fail(LinkError{LinkError::Kind::sourceChanged, changedMessage(name)});
        return fail(LinkError{LinkError::Kind::verificationFailed, {}});
    }
    for (;;) {
        if (const auto r = out.record.step(QStringLiteral("naming"), {{QStringLiteral("final"), finalPath}}); !r.ok()) {
            TreeCopy::removeTree(staging);
            return fail(refused(unrecordedMessage(name, r.error())));
        }
        const auto named = TreeCopy::renameNoReplace(staging, finalPath);
        if (named.ok())
            break;
        if (named.error() != EEXIST) {
            TreeCopy::removeTree(staging);
            return fail(LinkError{LinkError::Kind::copyFailed,
                                  QStringLiteral("The copy couldn’t be named “%1”: %2.")
                                      .arg(Paths::fileName(finalPath), sysError(named.error()))});
        }
        finalPath = freeNumberedPath(destination);
    }
    if (!TreeCopy::entryExists(finalPath))
        return fail(LinkError{LinkError::Kind::verificationFailed, {}});
    if (auto r = TreeCopy::flush(finalPath); !r.ok()) {
        TreeCopy::removeTree(finalPath);
        return fail(LinkError{LinkError::Kind::copyFailed, r.error()});
    }
    // The copy must be on the drive the user chose, not in a folder the
    // startup disk shows where the drive was.
    if (!volume.isEmpty() && Paths::deviceOf(finalPath) != Paths::deviceOf(volume)) {
        TreeCopy::removeTree(finalPath);
        return fail(LinkError{LinkError::Kind::driveNotConnected,
                              volumeProblem(destination, volume).value_or(QStringLiteral("The drive went away."))});
    }
    // An edit made after the copy was taken would live only in the original,
    // which is about to go: the item stays and the copy goes.
    if (!TreeCopy::unchangedSince(file, seen)) {
        TreeCopy::removeTree(finalPath);
        return fail(LinkError{LinkError::Kind::sourceChanged, changedMessage(name)});
    }
    const bool sameVolume = Paths::deviceOf(QFileInfo(file).absolutePath()) == Paths::deviceOf(parent);

    // 8-12: take the item out of the way.
    struct stat itemSt;
    ::lstat(Paths::toNative(file).constData(), &itemSt);
    if (const auto r = out.record.step(QStringLiteral("trashing"), {{QStringLiteral("device"), QString::number(itemSt.st_dev)},
                                                                     {QStringLiteral("inode"), QString::number(itemSt.st_ino)}});
        !r.ok()) {
        TreeCopy::removeTree(finalPath);
        return fail(refused(unrecordedMessage(name, r.error())));
    }
    QString trashedPath;
    QString backupPath;
    const auto trashed = ops.trash(file);
    if (trashed.ok()) {
        trashedPath = trashed.value();
    } else {
        const QString trashError = trashed.error().isEmpty() ? QStringLiteral("Unknown trash error") : trashed.error();
        Console::line(QStringLiteral("NSWorkspace recycle failed: ") + trashError +
                      QStringLiteral(". Attempting Rename Fallback..."));
        // An earlier backup of the same name is kept: the new one takes a number.
        QString candidate = file + LinkService::backupSuffix;
        for (int n = 1; TreeCopy::entryExists(candidate); ++n)
            candidate = file + LinkService::backupSuffix + QLatin1Char('_') + QString::number(n);
        out.record.step(QStringLiteral("renamingAside"), {{QStringLiteral("backup"), candidate}});
        const auto renamed = ops.rename(file, candidate);
        if (renamed.ok()) {
            backupPath = candidate;
            Console::line(QStringLiteral("[MoveAndLink] The original stays on this disk as %1; remove it to free "
                                         "the space.")
                              .arg(candidate));
        } else {
            const QString renameError = renamed.error();
            Console::line(QStringLiteral("Rename fallback failed: ") + renameError +
                          QStringLiteral(". Attempting Content Evacuation..."));
            QString evacuationError;
            QStringList stranded;   // entries that could not be put back
            if (isDirectoryNoFollow(file)) {
                out.record.step(QStringLiteral("evacuating"));
                const QStringList entries =
                    QDir(file).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                QList<QPair<QString, QString>> taken;   // (original, in the Trash)
                for (const QString& e : entries) {
                    if (e == LinkService::evacuationLinkName)
                        continue;
                    const QString entryPath = Paths::join(file, e);
                    const auto t = ops.trash(entryPath);
                    if (!t.ok()) {
                        evacuationError = t.error();
                        break;
                    }
                    taken.append({entryPath, t.value()});
                }
                if (evacuationError.isEmpty()) {
                    const auto link = ops.symlink(finalPath, Paths::join(file, LinkService::evacuationLinkName));
                    if (!link.ok())
                        evacuationError = link.error();
                }
                if (evacuationError.isEmpty()) {
                    out.row = rowOf(out.record, true);
                    out.row.setDateLinked(QDateTime::currentDateTimeUtc());
                    out.record.step(QStringLiteral("registering"), {{QStringLiteral("dateLinked"), out.row.dateLinked},
                                                                    {QStringLiteral("evacuated"), true}});
                    return out;
                }
                for (auto it = taken.crbegin(); it != taken.crend(); ++it)
                    if (!Trash::putBack(it->second, it->first).ok())
                        stranded << QStringLiteral("“%1” (now at %2)").arg(Paths::fileName(it->first), it->second);
                Console::line(QStringLiteral("Content evacuation failed: ") + evacuationError);
            }
            if (!stranded.isEmpty()) {
                // Part of the folder is only in the Trash now: the copy is kept
                // because it is the one complete version.
                return fail(LinkError{
                    LinkError::Kind::trashFailed,
                    QStringLiteral("%1 (and rename failed: %2). Some items could not be put back into “%3” and are in "
                                   "the Trash: %4. A complete copy is kept at %5.")
                        .arg(trashError, renameError, name, stranded.join(QStringLiteral(", ")), finalPath)});
            }
            TreeCopy::removeTree(finalPath);
            return fail(LinkError{LinkError::Kind::trashFailed,
                                  trashError + QStringLiteral(" (and rename failed: ") + renameError +
                                      QLatin1Char(')')});
        }
    }

    // 13: the link in the item's place.
    out.record.step(QStringLiteral("linking"), {{QStringLiteral("trashed"), trashedPath}});
    const auto link = ops.symlink(finalPath, file);
    if (!link.ok()) {
        bool restored = false;
        QString whereItIs;
        if (!backupPath.isEmpty()) {
            restored = ops.rename(backupPath, file).ok();
            whereItIs = backupPath;
        } else {
            restored = Trash::putBack(trashedPath, file).ok();
            if (!restored && !TreeCopy::entryExists(file)) {
                restored = TreeCopy::copy(finalPath, file).ok() && TreeCopy::verify(finalPath, file).ok();
                if (!restored)
                    TreeCopy::removeTree(file);
            }
            whereItIs = trashedPath;
        }
        if (restored) {
            TreeCopy::removeTree(finalPath);
            return fail(LinkError{LinkError::Kind::symlinkFailed, link.error()});
        }
        return fail(LinkError{LinkError::Kind::symlinkFailed,
                              QStringLiteral("%1. “%2” could not be put back: it is at %3, and a complete copy is "
                                             "at %4.")
                                  .arg(link.error(), name, whereItIs, finalPath)});
    }

    out.row = rowOf(out.record, false);
    out.row.setDateLinked(QDateTime::currentDateTimeUtc());
    out.record.step(QStringLiteral("registering"), {{QStringLiteral("dateLinked"), out.row.dateLinked}});
    out.countMove = true;
    // A renamed original still takes its room on this disk.
    out.freesSpace = !sameVolume && backupPath.isEmpty();
    return out;
}

RestoreOutcome restoreWork(const LinkedFile& row, bool deleteExternalCopy, const TreeCopy::ProgressFn& progress,
                           const std::atomic<bool>* stop)
{
    using R = Result<void, QString>;
    RestoreOutcome out;
    auto fail = [&out](const QString& message) {
        out.result = R::failure(message);
        out.record.finish();
        return out;
    };
    const QString old = QDir::cleanPath(row.originalPath);
    const QString external = QDir::cleanPath(row.destinationPath);
    const QString name = row.fileName.isEmpty() ? Paths::fileName(old) : row.fileName;

    // Only our own link (or the evacuated folder holding only our link) is
    // ever removed from the old path.
    enum class Standing { nothing, ourLink, evacuatedFolder } standing = Standing::nothing;
    const QString innerLink = Paths::join(old, LinkService::evacuationLinkName);
    if (TreeCopy::entryExists(old)) {
        const QStringList entries =
            isDirectoryNoFollow(old)
                ? QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                : QStringList();
        if (pointsTo(old, external)) {
            standing = Standing::ourLink;
        } else if (entries == QStringList{LinkService::evacuationLinkName} && pointsTo(innerLink, external)) {
            standing = Standing::evacuatedFolder;
        } else {
            return fail(QStringLiteral("Something other than the link to the copy now stands at %1. It was "
                                       "left untouched and “%2” was not restored; move it aside and try again.")
                            .arg(old, name));
        }
    }
    if (!QFileInfo::exists(external))
        return fail(QStringLiteral("The copy of “%1” at %2 can’t be found. Connect the drive that holds it and "
                                   "try again.")
                        .arg(name, external));
    const QString parent = QFileInfo(old).absolutePath();
    if (!QFileInfo::exists(parent) && !QDir().mkpath(parent))
        return fail(QStringLiteral("The folder “%1” couldn’t be created.").arg(Paths::fileName(parent)));

    // The copy lands beside the old path first, so a failed copy never costs
    // the link.
    const QString staging = workingName(parent, QStringLiteral("restore"));
    out.record = JournalRecord(restoreKind, {
                                                {QStringLiteral("name"), name},
                                                {QStringLiteral("rowId"), row.id.toString(QUuid::WithoutBraces)},
                                                {QStringLiteral("originalPath"), old},
                                                {QStringLiteral("external"), external},
                                                {QStringLiteral("staging"), staging},
                                                {QStringLiteral("deleteExternalCopy"), deleteExternalCopy},
                                            });
    if (const auto r = out.record.step(QStringLiteral("copying")); !r.ok())
        return fail(QStringLiteral("“%1” was not restored: the restore couldn’t be recorded in progress (%2).")
                        .arg(name, r.error()));
    if (auto r = TreeCopy::copy(external, staging, progress, stop); !r.ok())
        return fail(r.error());
    if (auto r = TreeCopy::verify(external, staging); !r.ok()) {
        TreeCopy::removeTree(staging);
        return fail(QStringLiteral("The copied-back data did not match the copy: %1").arg(r.error()));
    }
    if (auto r = TreeCopy::flush(staging); !r.ok()) {
        TreeCopy::removeTree(staging);
        return fail(r.error());
    }
    if (const auto r = out.record.step(QStringLiteral("swapping")); !r.ok()) {
        TreeCopy::removeTree(staging);
        return fail(QStringLiteral("“%1” was not restored: the restore couldn’t be recorded in progress (%2).")
                        .arg(name, r.error()));
    }
    switch (standing) {
    case Standing::nothing: break;
    case Standing::ourLink:
        if (!QFile::remove(old)) {
            TreeCopy::removeTree(staging);
            return fail(QStringLiteral("The link at %1 couldn’t be removed.").arg(old));
        }
        break;
    case Standing::evacuatedFolder:
        if (!QFile::remove(innerLink) || !QDir().rmdir(old)) {
            TreeCopy::removeTree(staging);
            return fail(QStringLiteral("The folder %1 couldn’t be emptied of its link.").arg(old));
        }
        break;
    }
    // Whatever appeared at the old path meanwhile is someone's data: it stays.
    if (const auto placed = TreeCopy::renameNoReplace(staging, old); !placed.ok()) {
        const QString why = sysError(placed.error());
        // Put the link back as it stood, so the item stays reachable.
        if (standing == Standing::ourLink) {
            QFile::link(external, old);
        } else if (standing == Standing::evacuatedFolder) {
            if (QDir().mkdir(old))
                QFile::link(external, innerLink);
        }
        TreeCopy::removeTree(staging);
        return fail(QStringLiteral("“%1” couldn’t be put back at %2: %3.").arg(name, old, why));
    }
    if (deleteExternalCopy) {
        out.record.step(QStringLiteral("deletingCopy"));
        TreeCopy::removeTree(external);
    }
    out.record.step(QStringLiteral("unregistering"));
    return out;
}

} // namespace kv::LinkWork
