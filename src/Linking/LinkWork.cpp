#include "Linking/LinkWork.h"

#include "Files/CopyFolder.h"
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
    if (evacuated)
        row.isDirectory = true;
    else if (const QJsonValue dir = f.value(QStringLiteral("isDirectory")); dir.isBool())
        row.isDirectory = dir.toBool();
    return row;
}

namespace {

using Step = Result<void, LinkError>;

Step stepFailed(LinkError e) { return Step::failure(std::move(e)); }

// What a move works on once its request has passed the checks; later steps
// fill in the rest.
struct MovePlan {
    ListedItem listed;     // the item as it was listed
    QString file;          // the item, its path cleaned
    QString destination;   // where the user asked for it, cleaned
    QString volume;        // the chosen drive's mount point, or empty
    QString name;          // the item's name, for messages
    QString parent;        // the folder that receives the copy
    QString finalPath;     // the name the copy takes: destination or the next free number
    qint64 size = 0;
    CopyFolder folder;     // `parent`, held open: what a failure leaves there goes through it
};

// Refuses, before anything is touched, a request that would move what must
// stay (a link, the home folder, a mounted drive) or write where it must not.
Result<MovePlan, LinkError> checkRequest(const ListedItem& listed, const QString& destinationPath,
                                         const QString& volume, const std::atomic<bool>* stop)
{
    using R = Result<MovePlan, LinkError>;
    const QString& filePath = listed.path;
    if (stop && stop->load())
        return R::failure(refused(QStringLiteral("Kestrelvault is quitting, so nothing was moved.")));
    if (!QDir::isAbsolutePath(filePath) || !QDir::isAbsolutePath(destinationPath))
        return R::failure(refused(QStringLiteral("The item and its destination must be given as full paths.")));
    if (hasDotDotComponent(destinationPath))
        return R::failure(refused(QStringLiteral("The destination “%1” contains “..”; choose the folder directly.")
                                      .arg(destinationPath)));
    MovePlan plan;
    plan.listed = listed;
    plan.file = QDir::cleanPath(filePath);
    plan.destination = QDir::cleanPath(destinationPath);
    plan.volume = volume;
    plan.name = Paths::fileName(plan.file);
    plan.parent = QFileInfo(plan.destination).absolutePath();
    const QString& file = plan.file;
    const QString& name = plan.name;
    if (!TreeCopy::entryExists(file))
        return R::failure(LinkError{LinkError::Kind::fileSystem, QStringLiteral("The file “%1” doesn’t exist.").arg(name)});
    if (isSymlink(file))
        return R::failure(refused(QStringLiteral("“%1” is already a link to another place, so it was not moved again.")
                                      .arg(name)));
    if (const auto why = Listed::refusal(listed))
        return R::failure(refused(*why));
    if (file == QLatin1String("/") || Paths::isSameOrInside(Paths::home(), file) ||
        Paths::isSameOrInside(Paths::dataFolder(), file))
        return R::failure(refused(QStringLiteral("“%1” holds your home folder or Kestrelvault’s own data and can’t be moved.")
                                      .arg(name.isEmpty() ? file : name)));
    const QString realFile = QFileInfo(file).canonicalFilePath();
    if (Paths::isSameOrInside(plan.destination, file) ||
        Paths::isSameOrInside(resolveExisting(plan.destination), realFile))
        return R::failure(refused(QStringLiteral("The destination lies inside “%1”, the item being moved. Choose a folder "
                                                 "on another drive.")
                                      .arg(name)));
    // A mounted drive is not this disk's to move, and a drive inside the item
    // would be copied with it and then end up in the Trash.
    if (const auto why = mountProblem(file))
        return R::failure(refused(*why));
    if (!volume.isEmpty())
        if (const auto why = volumeProblem(plan.destination, volume))
            return R::failure(LinkError{LinkError::Kind::driveNotConnected, *why});
    return R::success(std::move(plan));
}

// Makes the folder that receives the copy, and takes it back when the drive
// went away meanwhile, so nothing lands on the startup disk.
Step makeParentFolder(const MovePlan& plan)
{
    if (TreeCopy::entryExists(plan.parent))
        return Step::success();
    const QString existing = Paths::nearestExisting(plan.parent);
    if (!QDir().mkpath(plan.parent))
        return stepFailed(LinkError{LinkError::Kind::fileSystem,
                                    QStringLiteral("The folder “%1” couldn’t be created.").arg(Paths::fileName(plan.parent))});
    if (!plan.volume.isEmpty() && Paths::deviceOf(plan.parent) != Paths::deviceOf(plan.volume)) {
        removeCreatedFolders(plan.parent, existing);
        return stepFailed(LinkError{LinkError::Kind::driveNotConnected, *volumeProblem(plan.destination, plan.volume)});
    }
    return Step::success();
}

// Picks a name that overwrites nothing, then measures the item and makes
// sure it fits before a byte is copied.
Step measure(MovePlan& plan, const std::function<void(qint64)>& onSize)
{
    plan.finalPath = freeNumberedPath(plan.destination);
    plan.size = LinkUtils::calculateTotalSize(plan.file);
    if (onSize)
        onSize(plan.size);
    const auto health = LinkUtils::checkDriveHealth(plan.parent);
    if (health && health->freeSpace < plan.size)
        return stepFailed(LinkError{LinkError::Kind::externalDriveFull, QStringLiteral("Not enough space.")});
    return Step::success();
}

// The record recovery reads after a crash: it names every place the move
// may have left something.
JournalRecord openRecord(const MovePlan& plan, const QString& staging)
{
    return JournalRecord(moveKind, {
                                       {QStringLiteral("name"), plan.name},
                                       {QStringLiteral("originalPath"), plan.file},
                                       {QStringLiteral("volume"), plan.volume},
                                       {QStringLiteral("staging"), staging},
                                       {QStringLiteral("final"), plan.finalPath},
                                       {QStringLiteral("rowId"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                       {QStringLiteral("size"), double(plan.size)},
                                       {QStringLiteral("mediaType"), mediaTypeForPath(plan.file)},
                                       {QStringLiteral("isDirectory"), isDirectoryNoFollow(plan.file)},
                                   });
}

// Copies under the hidden working name and proves the copy whole, so a copy
// cut short (a crash, a pulled cable, quitting) is never taken for a whole
// one. `seen` keeps what the item looked like, to catch later writes.
Step copyToStaging(const MovePlan& plan, const QString& staging, const TreeCopy::ProgressFn& progress,
                   const std::atomic<bool>* stop, TreeCopy::SourceState& seen)
{
    if (auto r = TreeCopy::copy(plan.file, staging, progress, stop, &seen); !r.ok()) {
        // The copier removes what it made by its path, which no longer
        // leads to the drive when the drive went away meanwhile.
        plan.folder.discard(staging);
        if (seen.changedDuringCopy)
            return stepFailed(LinkError{LinkError::Kind::sourceChanged, changedMessage(plan.name)});
        return stepFailed(LinkError{LinkError::Kind::copyFailed, r.error()});
    }
    if (auto r = TreeCopy::verify(plan.file, staging); !r.ok()) {
        Console::line(QStringLiteral("[MoveAndLink] Verification failed: ") + r.error());
        plan.folder.discard(staging);
        // A copy that differs because the item changed says so.
        if (!TreeCopy::unchangedSince(plan.file, seen))
            return stepFailed(LinkError{LinkError::Kind::sourceChanged, changedMessage(plan.name)});
        return stepFailed(LinkError{LinkError::Kind::verificationFailed, {}});
    }
    return Step::success();
}

// Gives the whole copy its name. An item that appears at the chosen name
// meanwhile is never replaced: the copy takes the next free number.
Step nameCopy(MovePlan& plan, const QString& staging, JournalRecord& record)
{
    for (;;) {
        if (const auto r = record.step(QStringLiteral("naming"), {{QStringLiteral("final"), plan.finalPath}}); !r.ok()) {
            plan.folder.discard(staging);
            return stepFailed(refused(unrecordedMessage(plan.name, r.error())));
        }
        const auto named = TreeCopy::renameNoReplace(staging, plan.finalPath);
        if (named.ok())
            return Step::success();
        if (named.error() != EEXIST) {
            plan.folder.discard(staging);
            return stepFailed(LinkError{LinkError::Kind::copyFailed,
                                        QStringLiteral("The copy couldn’t be named “%1”: %2.")
                                            .arg(Paths::fileName(plan.finalPath), sysError(named.error()))});
        }
        plan.finalPath = freeNumberedPath(plan.destination);
    }
}

// The last checks before the original goes: the named copy is on the disk,
// on the drive the user chose, and the item has not changed since it was
// copied. A failed check removes the copy and keeps the item.
Step confirmCopy(const MovePlan& plan, const TreeCopy::SourceState& seen)
{
    if (!TreeCopy::entryExists(plan.finalPath))
        return stepFailed(LinkError{LinkError::Kind::verificationFailed, {}});
    if (auto r = TreeCopy::flush(plan.finalPath); !r.ok()) {
        plan.folder.discard(plan.finalPath);
        return stepFailed(LinkError{LinkError::Kind::copyFailed, r.error()});
    }
    // Not in a folder the startup disk shows where the drive was.
    if (!plan.volume.isEmpty() && Paths::deviceOf(plan.finalPath) != Paths::deviceOf(plan.volume)) {
        plan.folder.discard(plan.finalPath);
        return stepFailed(LinkError{LinkError::Kind::driveNotConnected,
                                    volumeProblem(plan.destination, plan.volume).value_or(QStringLiteral("The drive went away."))});
    }
    // An edit made after the copy was taken would live only in the original.
    if (!TreeCopy::unchangedSince(plan.file, seen)) {
        plan.folder.discard(plan.finalPath);
        return stepFailed(LinkError{LinkError::Kind::sourceChanged, changedMessage(plan.name)});
    }
    return Step::success();
}

// Where the original went, for putting it back and for the registry.
struct SetAside {
    QString trashedPath;     // in the Trash
    QString backupPath;      // renamed beside itself, when the Trash refused it
    bool evacuated = false;  // its contents in the Trash, our link inside it
};

// The last resort for a folder that can be neither trashed nor renamed: its
// entries go to the Trash one by one and the link to the copy goes inside.
// On failure every entry taken is put back where possible; those that could
// not be are listed in `stranded`. Gives why it failed, or nothing when the
// folder now holds only the link.
QString evacuate(const MovePlan& plan, JournalRecord& record, const FileOps& ops, QStringList& stranded)
{
    record.step(QStringLiteral("evacuating"));
    const QStringList entries =
        QDir(plan.file).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QString error;
    QList<QPair<QString, QString>> taken;   // (original, in the Trash)
    for (const QString& e : entries) {
        if (e == evacuationLinkName)
            continue;
        const QString entryPath = Paths::join(plan.file, e);
        const auto t = ops.trash(ListedItem::capture(entryPath));
        if (!t.ok()) {
            error = t.error();
            break;
        }
        taken.append({entryPath, t.value()});
    }
    if (error.isEmpty()) {
        const auto link = ops.symlink(plan.finalPath, Paths::join(plan.file, evacuationLinkName));
        if (!link.ok())
            error = link.error();
    }
    if (error.isEmpty())
        return error;
    for (auto it = taken.crbegin(); it != taken.crend(); ++it)
        if (!Trash::putBack(it->second, it->first).ok())
            stranded << QStringLiteral("“%1” (now at %2)").arg(Paths::fileName(it->first), it->second);
    Console::line(QStringLiteral("Content evacuation failed: ") + error);
    return error;
}

// Takes the original out of the way: to the Trash, else renamed beside
// itself, else (a folder) emptied into the Trash. When all fail, the copy
// goes unless it is the one complete version left.
Result<SetAside, LinkError> setAside(const MovePlan& plan, JournalRecord& record, const FileOps& ops)
{
    using R = Result<SetAside, LinkError>;
    const QString& file = plan.file;
    struct stat itemSt;
    ::lstat(Paths::toNative(file).constData(), &itemSt);
    if (const auto r = record.step(QStringLiteral("trashing"), {{QStringLiteral("device"), QString::number(itemSt.st_dev)},
                                                                {QStringLiteral("inode"), QString::number(itemSt.st_ino)}});
        !r.ok()) {
        plan.folder.discard(plan.finalPath);
        return R::failure(refused(unrecordedMessage(plan.name, r.error())));
    }
    // The copy took a while: the original must still be the item listed,
    // or nothing of it is taken away (no rename, no emptying either).
    if (const auto why = Listed::refusal(plan.listed)) {
        plan.folder.discard(plan.finalPath);
        return R::failure(refused(*why));
    }
    SetAside aside;
    const auto trashed = ops.trash(plan.listed);
    if (trashed.ok()) {
        aside.trashedPath = trashed.value();
        return R::success(aside);
    }
    const QString trashError = trashed.error().isEmpty() ? QStringLiteral("Unknown trash error") : trashed.error();
    Console::line(QStringLiteral("Moving to the Trash failed: ") + trashError +
                  QStringLiteral(". Attempting Rename Fallback..."));
    // An earlier backup of the same name is kept: the new one takes a number.
    QString candidate = file + backupSuffix;
    for (int n = 1; TreeCopy::entryExists(candidate); ++n)
        candidate = file + backupSuffix + QLatin1Char('_') + QString::number(n);
    record.step(QStringLiteral("renamingAside"), {{QStringLiteral("backup"), candidate}});
    const auto renamed = ops.rename(file, candidate);
    if (renamed.ok()) {
        aside.backupPath = candidate;
        Console::line(QStringLiteral("[MoveAndLink] The original stays on this disk as %1; remove it to free "
                                     "the space.")
                          .arg(candidate));
        return R::success(aside);
    }
    const QString renameError = renamed.error();
    Console::line(QStringLiteral("Rename fallback failed: ") + renameError +
                  QStringLiteral(". Attempting Content Evacuation..."));
    QStringList stranded;   // entries that could not be put back
    if (isDirectoryNoFollow(file) && evacuate(plan, record, ops, stranded).isEmpty()) {
        aside.evacuated = true;
        return R::success(aside);
    }
    if (!stranded.isEmpty()) {
        // Part of the folder is only in the Trash now: the copy is kept
        // because it is the one complete version.
        return R::failure(LinkError{
            LinkError::Kind::trashFailed,
            QStringLiteral("%1 (and rename failed: %2). Some items could not be put back into “%3” and are in "
                           "the Trash: %4. A complete copy is kept at %5.")
                .arg(trashError, renameError, plan.name, stranded.join(QStringLiteral(", ")), plan.finalPath)});
    }
    plan.folder.discard(plan.finalPath);
    return R::failure(LinkError{LinkError::Kind::trashFailed,
                                trashError + QStringLiteral(" (and rename failed: ") + renameError + QLatin1Char(')')});
}

// Leaves the link in the item's place. When it cannot be made, the original
// is put back (from the backup, the Trash, or copied back from the copy);
// only then does the copy go.
Step placeLink(const MovePlan& plan, const SetAside& aside, JournalRecord& record, const FileOps& ops)
{
    const QString& file = plan.file;
    record.step(QStringLiteral("linking"), {{QStringLiteral("trashed"), aside.trashedPath}});
    const auto link = ops.symlink(plan.finalPath, file);
    if (link.ok())
        return Step::success();
    bool restored = false;
    QString whereItIs;
    if (!aside.backupPath.isEmpty()) {
        restored = ops.rename(aside.backupPath, file).ok();
        whereItIs = aside.backupPath;
    } else {
        restored = Trash::putBack(aside.trashedPath, file).ok();
        if (!restored && !TreeCopy::entryExists(file)) {
            restored = TreeCopy::copy(plan.finalPath, file).ok() && TreeCopy::verify(plan.finalPath, file).ok();
            if (!restored)
                TreeCopy::removeTree(file);
        }
        whereItIs = aside.trashedPath;
    }
    if (restored) {
        plan.folder.discard(plan.finalPath);
        return stepFailed(LinkError{LinkError::Kind::symlinkFailed, link.error()});
    }
    return stepFailed(LinkError{LinkError::Kind::symlinkFailed,
                                QStringLiteral("%1. “%2” could not be put back: it is at %3, and a complete copy is "
                                               "at %4.")
                                    .arg(link.error(), plan.name, whereItIs, plan.finalPath)});
}

// The row for the registry, and the record moved on to say so: the caller
// finishes it once the registry holds the row.
void recordLinked(MoveOutcome& out, const SetAside& aside, bool sameVolume)
{
    out.row = rowOf(out.record, aside.evacuated);
    out.row.setDateLinked(QDateTime::currentDateTimeUtc());
    if (aside.evacuated) {
        out.record.step(QStringLiteral("registering"), {{QStringLiteral("dateLinked"), out.row.dateLinked},
                                                        {QStringLiteral("evacuated"), true}});
        return;
    }
    out.record.step(QStringLiteral("registering"), {{QStringLiteral("dateLinked"), out.row.dateLinked}});
    out.countMove = true;
    // A renamed original still takes its room on this disk.
    out.freesSpace = !sameVolume && aside.backupPath.isEmpty();
}

} // namespace

MoveOutcome moveWork(const ListedItem& filePath, const QString& destinationPath, const QString& volume,
                     const FileOps& ops, const std::function<void(qint64)>& onSize,
                     const TreeCopy::ProgressFn& progress, const std::atomic<bool>* stop)
{
    MoveOutcome out;
    auto fail = [&out](LinkError e) {
        out.error = std::move(e);
        out.record.finish();
        return out;
    };

    auto checked = checkRequest(filePath, destinationPath, volume, stop);
    if (!checked.ok())
        return fail(checked.error());
    MovePlan plan = std::move(checked).value();
    if (auto r = makeParentFolder(plan); !r.ok())
        return fail(r.error());
    plan.folder = CopyFolder(plan.parent);
    if (!plan.folder.isOpen()) {
        const int err = errno;
        return fail(LinkError{LinkError::Kind::fileSystem, QStringLiteral("The folder “%1” couldn’t be opened: %2.")
                                                              .arg(Paths::fileName(plan.parent), sysError(err))});
    }
    if (auto r = measure(plan, onSize); !r.ok())
        return fail(r.error());

    const QString staging = workingName(plan.parent, QStringLiteral("partial"));
    out.record = openRecord(plan, staging);
    if (const auto r = out.record.step(QStringLiteral("copying")); !r.ok())
        return fail(refused(unrecordedMessage(plan.name, r.error())));
    TreeCopy::SourceState seen;
    if (auto r = copyToStaging(plan, staging, progress, stop, seen); !r.ok())
        return fail(r.error());
    if (auto r = nameCopy(plan, staging, out.record); !r.ok())
        return fail(r.error());
    if (auto r = confirmCopy(plan, seen); !r.ok())
        return fail(r.error());
    const bool sameVolume = Paths::deviceOf(QFileInfo(plan.file).absolutePath()) == Paths::deviceOf(plan.parent);

    const auto aside = setAside(plan, out.record, ops);
    if (!aside.ok())
        return fail(aside.error());
    if (!aside.value().evacuated)
        if (auto r = placeLink(plan, aside.value(), out.record, ops); !r.ok())
            return fail(r.error());
    recordLinked(out, aside.value(), sameVolume);
    return out;
}

RestoreOutcome restoreWork(const LinkedFile& row, bool deleteExternalCopy, const std::function<void(qint64)>& onSize,
                           const TreeCopy::ProgressFn& progress, const std::atomic<bool>* stop)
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
    const QString innerLink = Paths::join(old, evacuationLinkName);
    if (TreeCopy::entryExists(old)) {
        const QStringList entries =
            isDirectoryNoFollow(old)
                ? QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                : QStringList();
        if (pointsTo(old, external)) {
            standing = Standing::ourLink;
        } else if (entries == QStringList{evacuationLinkName} && pointsTo(innerLink, external)) {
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
    if (onSize)
        onSize(LinkUtils::calculateTotalSize(external, stop));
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
