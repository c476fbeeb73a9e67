#include "Cleanup/FileMove.h"

#include "Files/CopyFolder.h"
#include "Platform/Console.h"
#include "Files/Journal.h"
#include "Platform/MountTable.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Files/PermanentDelete.h"
#include "Files/TreeCopy.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace kv {

namespace {

const QString kind = QStringLiteral("folderMove");

// Copies `source` into `dest` on another file system and removes the
// original once the copy is whole and the original unchanged.
Result<QString, QString> moveAcross(const QString& source, const QString& destinationFolder, const QString& dest)
{
    using R = Result<QString, QString>;
    const QString name = QFileInfo(source).fileName();
    bool itself = false;
    if (const auto mount = MountTable::mountedDriveAt(source, &itself))
        return R::failure(itself ? QStringLiteral("“%1” is a mounted drive and can’t be moved into a folder.").arg(name)
                                 : QStringLiteral("“%1” holds the mounted drive at %2, so it can’t be moved. Unmount "
                                                  "the drive first.")
                                       .arg(name, *mount));
    const QString staging = Paths::join(destinationFolder, QStringLiteral(".kestrelvault-partial-%1")
                                                               .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    // What a failure leaves goes through the folder it was made in, wherever
    // the folder's path leads by then.
    const CopyFolder folder(destinationFolder);
    if (!folder.isOpen())
        return R::failure(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, sysError(errno)));
    JournalRecord record(kind, {{QStringLiteral("name"), name},
                                {QStringLiteral("source"), source},
                                {QStringLiteral("staging"), staging},
                                {QStringLiteral("final"), dest}});
    auto fail = [&record](const QString& message) {
        record.finish();
        return R::failure(message);
    };
    if (const auto r = record.step(QStringLiteral("copying")); !r.ok())
        return fail(QStringLiteral("“%1” couldn’t be moved: the move couldn’t be recorded in progress (%2).").arg(name, r.error()));
    const QString changed = QStringLiteral("“%1” changed while it was being moved, so it was left where it is and "
                                           "the copy was discarded.")
                                .arg(name);
    TreeCopy::SourceState seen;
    if (const auto r = TreeCopy::copy(source, staging, {}, nullptr, &seen); !r.ok()) {
        folder.discard(staging);
        return fail(seen.changedDuringCopy ? changed : QStringLiteral("“%1” couldn’t be moved: %2").arg(name, r.error()));
    }
    if (const auto r = TreeCopy::verify(source, staging); !r.ok()) {
        folder.discard(staging);
        // A copy that differs because the item changed says so.
        return fail(TreeCopy::unchangedSince(source, seen)
                        ? QStringLiteral("“%1” couldn’t be moved: the copy did not match (%2)").arg(name, r.error())
                        : changed);
    }
    if (const auto r = TreeCopy::flush(staging); !r.ok()) {
        folder.discard(staging);
        return fail(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, r.error()));
    }
    if (const auto r = record.step(QStringLiteral("naming")); !r.ok()) {
        folder.discard(staging);
        return fail(QStringLiteral("“%1” couldn’t be moved: the move couldn’t be recorded in progress (%2).").arg(name, r.error()));
    }
    if (const auto named = TreeCopy::renameNoReplace(staging, dest); !named.ok()) {
        folder.discard(staging);
        if (named.error() == EEXIST)
            return fail(QStringLiteral("“%1” couldn’t be moved because an item with the same name already exists.").arg(name));
        return fail(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, sysError(named.error())));
    }
    // The original goes for good, so an edit made after the copy was taken
    // would be lost: then the original stays and the copy goes.
    if (!TreeCopy::unchangedSince(source, seen)) {
        folder.discard(dest);
        return fail(changed);
    }
    if (const auto r = record.step(QStringLiteral("removing")); !r.ok()) {
        folder.discard(dest);
        return fail(QStringLiteral("“%1” couldn’t be moved: the move couldn’t be recorded in progress (%2).").arg(name, r.error()));
    }
    const PermanentDelete::Report removed = PermanentDelete::remove(source);
    record.finish();
    if (!removed.gone())
        return R::failure(QStringLiteral("“%1” was copied to %2, but the original couldn’t be removed: %3")
                              .arg(name, destinationFolder, removed.describe(name)));
    return R::success(dest);
}

} // namespace

Result<QString, QString> moveIntoFolder(const QString& source, const QString& destinationFolder)
{
    return moveToPath(source, Paths::join(destinationFolder, QFileInfo(source).fileName()));
}

namespace {

// Moves the entry `leaf` of `folderFd` (AT_FDCWD: `leaf` is a path), whose
// path is `source`, to `dest`. `held`, when given, is the listed entry: the
// one that went is checked and taken back when it is another.
Result<QString, QString> moveEntry(const QString& source, int folderFd, const QByteArray& leaf, const QString& dest,
                                   bool* nameTaken, const HeldItem* held)
{
    using R = Result<QString, QString>;
    const QString name = QFileInfo(source).fileName();
    const QString destinationFolder = QFileInfo(dest).absolutePath();
    if (nameTaken)
        *nameTaken = false;
    const QString exists =
        QStringLiteral("“%1” couldn’t be moved because an item with the same name already exists.").arg(name);
    const QByteArray to = Paths::toNative(dest);
    if (TreeCopy::entryExists(dest)) {
        if (nameTaken)
            *nameTaken = true;
        return R::failure(exists);
    }
    const auto landed = [&]() -> R {
        if (held)
            if (const auto why = Listed::confirmMoved(*held, dest, name))
                return R::failure(*why);
        return R::success(dest);
    };
    if (::renameat2(folderFd, leaf.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return landed();
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse replacement itself; the check above stands in.
        if (::renameat(folderFd, leaf.constData(), AT_FDCWD, to.constData()) == 0)
            return landed();
        err = errno;
    }
    if (err == EEXIST) {
        if (nameTaken)
            *nameTaken = true;
        return R::failure(exists);
    }
    if (err != EXDEV)
        return R::failure(QStringLiteral("“%1” couldn’t be moved: %2").arg(name, sysError(err)));
    return moveAcross(source, destinationFolder, dest);
}

} // namespace

Result<QString, QString> moveToPath(const QString& source, const QString& dest, bool* nameTaken)
{
    return moveEntry(source, AT_FDCWD, Paths::toNative(source), dest, nameTaken, nullptr);
}

Result<QString, QString> moveIntoFolder(const ListedItem& item, const QString& destinationFolder)
{
    return moveToPath(item, Paths::join(destinationFolder, item.name()), nullptr);
}

Result<QString, QString> moveToPath(const ListedItem& item, const QString& dest, bool* nameTaken)
{
    if (nameTaken)
        *nameTaken = false;
    const auto held = Listed::hold(item);
    if (!held.ok())
        return Result<QString, QString>::failure(held.error());
    // Across drives the copy is taken from the path free of links just
    // checked; the copy's own checks catch an item changed while it is read.
    return moveEntry(held.value().realPath, held.value().folder.get(), held.value().name, dest, nameTaken,
                     &held.value());
}

QStringList recoverInterruptedFolderMoves()
{
    QStringList messages;
    for (JournalRecord r : JournalRecord::pending()) {
        if (r.kind() != kind)
            continue;
        const QString name = r.text(QStringLiteral("name"));
        const QString source = r.text(QStringLiteral("source"));
        const QString staging = r.text(QStringLiteral("staging"));
        const QString dest = r.text(QStringLiteral("final"));
        const QString folder = QFileInfo(dest).absolutePath();
        // A working copy on a drive that is not there now goes when it is back.
        const bool reachable = r.stagingReachable();
        if (!reachable)
            r.leaveStagingForLater();
        const bool renamed = reachable && !staging.isEmpty() && !TreeCopy::entryExists(staging);
        if (reachable && !renamed)
            TreeCopy::removeTree(staging);
        if (r.currentStep() == QStringLiteral("removing")) {
            // The copy was whole and the original unchanged: the removal is finished.
            const PermanentDelete::Report removed = PermanentDelete::remove(source);
            messages << (removed.gone()
                             ? QStringLiteral("“%1” was moved to %2; its move had been cut short.").arg(name, folder)
                             : QStringLiteral("“%1” was copied to %2, but the original couldn’t be removed: %3")
                                   .arg(name, folder, removed.describe(name)));
        } else {
            // Not yet whole, or whole but the original not yet checked: undone.
            // The copy under the final name is ours once the rename took the
            // working copy there: a rename never replaces anything.
            if (r.currentStep() == QStringLiteral("naming") && renamed && TreeCopy::entryExists(dest) &&
                TreeCopy::entryExists(source))
                TreeCopy::removeTree(dest);
            messages << QStringLiteral("“%1” is in its place as before; its move to %2 had been cut short and was "
                                       "undone.")
                            .arg(name, folder);
        }
        r.finish();
    }
    for (const QString& m : messages)
        Console::line(QStringLiteral("[Recovery] ") + m);
    return messages;
}

} // namespace kv
