/*
 * Carries out a decision on one file on the disk and hands the result back as a value, with
 * failures told in its message. Trashing and sorting record where the file ended up and its
 * identity there; moving back compares that identity with the disk before it restores anything.
 * Linking is framed by a plan made beforehand, which notes the original's identity, and by two
 * later steps that use it to count the freed bytes and to find the original in the Trash. The
 * functions share no state, so what one learns reaches the next through these returned values.
 */
#include "Flickdeck/FlickdeckDecisions.h"

#include "Cleanup/FileMove.h"
#include "Demo/DemoDataService.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/SysError.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

// The file work behind the swipe decisions (trash, sort, link, move back),
// run on the decisions' worker; FlickdeckDecisions.cpp holds the decisions'
// flow and what each one changes in the review.

namespace kv {

// Uses lstat, so a link is identified as itself and not as what it points at. An empty path or a
// failed call gives a default identity, which callers test with isValid().
FileIdentity FileIdentity::of(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::lstat(Paths::toNative(path).constData(), &st) != 0)
        return {};
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Widened to 64 bits before the multiplication: 2 s and 5 ns become 2'000'000'005.
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

namespace DecisionWork {

// What was captured when the file was listed is preferred, so that a change made since then can be
// noticed. A fresh capture knows the file only as it is now.
ListedItem listedOf(const FlickdeckFile& file)
{
    return file.listed.isKnown() ? file.listed : ListedItem::capture(file.path);
}

namespace {

// Creates `folder` and the folders missing above it; the errno of the first
// that cannot be made, or 0.
int makeFolders(const QString& folder)
{
    struct stat st {};
    const QByteArray native = Paths::toNative(folder);
    // stat follows links, so a link to a folder counts as that folder. Anything else of this name
    // ends the work with ENOTDIR.
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const QString parent = QFileInfo(folder).absolutePath();
    // The root is its own parent, which ends the recursion. Parents are made first because mkdir
    // creates one level at a time.
    if (parent != folder)
        if (const int err = makeFolders(parent))
            return err;
    // EEXIST is accepted because another process may have made the folder after the stat above.
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Both name the same existing folder (links and other spellings followed).
bool isSameFolder(const QString& a, const QString& b)
{
    // An inode number is unique within one device only, so both are compared. A folder that
    // doesn't exist yet gives false, and sorting goes on to create it.
    struct stat sa {}, sb {};
    return ::stat(Paths::toNative(a).constData(), &sa) == 0 && ::stat(Paths::toNative(b).constData(), &sb) == 0 &&
           S_ISDIR(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// The link count is read before the move, while the file is still at its old path. With two hard
// links a 5 MB file reports 0 bytes freed, because the other name keeps the data.
Outcome trash(const FlickdeckFile& file)
{
    Outcome out;
    struct stat st {};
    // A file with other hard links keeps its data on the disk.
    const bool hardLinked =
        ::lstat(Paths::toNative(file.path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
    const Result<QString, QString> r = Trash::moveToTrash(listedOf(file));
    if (!r.ok()) {
        out.message = QStringLiteral("Trash failed: ") + r.error();
        return out;
    }
    out.ok = true;
    out.message = QStringLiteral("Moved to Trash");
    out.resultingPath = r.value();
    // Taken at the new place, since moveBack() later compares it with what it finds there.
    out.identity = FileIdentity::of(r.value());
    out.freed = hardLinked ? 0 : file.size;
    return out;
}

// The checks run before anything is created: the rule, the unchanged file, the destination, then
// whether it is already there. A refused file therefore leaves no new folder behind.
Outcome sort(const FlickdeckFile& file, const QString& home)
{
    Outcome out;
    // The screen asked the rule before the card flew; the file may have
    // become a link since, so the rule is asked again with what the disk says.
    struct stat st {};
    // A copy carries the fresh answer, so the caller's file stays as it was. The lstat is skipped
    // when the file is already known as managed.
    FlickdeckFile seen = file;
    seen.isManaged = file.isManaged ||
                     (::lstat(Paths::toNative(file.path).constData(), &st) == 0 && S_ISLNK(st.st_mode));
    if (const std::optional<QString> why = FlickdeckRules::refusal(FlickdeckAction::tidyloom, seen, {})) {
        out.message = *why;
        return out;
    }
    // Only the file the card showed moves.
    const ListedItem listed = listedOf(file);
    if (const auto why = Listed::refusal(listed)) {
        out.message = QStringLiteral("Sort failed: ") + *why;
        return out;
    }
    const FlickdeckRules::SortDestination d = FlickdeckRules::sortDestination(file.name);
    if (d.folder.isEmpty()) {
        out.message = QStringLiteral("Skipped (code file)");
        return out;
    }
    // The user's own folder of the kind, already absolute; a relative one is under `home`.
    const QString folder = QDir::isAbsolutePath(d.folder) ? d.folder : Paths::join(home, d.folder);
    // A file already in its folder stays as it is: moving it onto itself
    // would only give it a numbered name.
    if (isSameFolder(QFileInfo(file.path).absolutePath(), folder)) {
        out.message = QStringLiteral("Already in ") + Paths::withTilde(folder);
        return out;
    }
    if (const int err = makeFolders(folder)) {
        out.message = QStringLiteral("Sort failed: %1 couldn’t be created: %2").arg(Paths::withTilde(folder), sysError(err));
        return out;
    }
    const QString name = QFileInfo(file.path).fileName();
    // Never over an existing file: the next free numbered name instead.
    for (int n = 1; n < 10000; ++n) {
        const QString to = Paths::join(folder, Trash::numberedName(name, false, n));
        if (TreeCopy::entryExists(to))
            continue;
        bool taken = false;
        const Result<QString, QString> moved = moveToPath(listed, to, &taken);
        if (moved.ok()) {
            out.ok = true;
            out.message = QStringLiteral("Sorted to ") + d.baseName;
            out.resultingPath = to;
            out.identity = FileIdentity::of(to);
            return out;
        }
        // Another number would not help against a failure that has nothing to do with the name.
        if (!taken) {
            out.message = QStringLiteral("Sort failed: ") + moved.error();
            return out;
        }
    }
    out.message = QStringLiteral("Sort failed: no free name in ") + Paths::withTilde(folder);
    return out;
}

LinkPlan planLink(const FlickdeckFile& file, const QString& target)
{
    LinkPlan plan;
    // Noted before the target is checked, so the plan holds it even when it comes back with a
    // warning.
    plan.original = FileIdentity::of(file.path);
    if (target.isEmpty()) {
        plan.warning = QStringLiteral("⚠️ No Tetherfold target configured. Go to Settings → Storage.");
        return plan;
    }
    const QString clean = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const std::optional<MountedVolume> v = Volumes::volumeFor(clean);
    const bool unmounted = Volumes::isDriveAway(clean);
    const QFileInfo info(clean);
    // A volume is named only for a usable folder outside the root volume. A usable folder on the
    // root volume gives neither a warning nor a volume.
    if (unmounted || !info.isDir() || !info.isWritable())
        plan.warning = QStringLiteral("⚠️ Tetherfold target drive not mounted");
    else if (v && !v->isRoot)
        plan.volume = v->mountPoint;
    return plan;
}

// Counts the file's size as freed only when the original's folder and the destination are on
// different, known devices, and no backup beside the original is still the same file.
qint64 linkFreedBytes(const LinkedFile& row, const FileIdentity& original)
{
    const std::optional<quint64> from = Paths::deviceOf(QFileInfo(row.originalPath).absolutePath());
    const std::optional<quint64> to = Paths::deviceOf(row.destinationPath);
    if (!from || !to || from == to)
        return 0;
    // The Trash refused the original and it was renamed aside: still here.
    const QString backup = row.originalPath + LinkService::backupSuffix;
    // Looks at the backup name, then the same name with _1, _2 and so on, and stops at the first
    // gap. Device and inode are enough for the match, as a rename within a volume keeps both.
    for (int n = 0; n < 1000; ++n) {
        const QString candidate = n == 0 ? backup : backup + QLatin1Char('_') + QString::number(n);
        const FileIdentity id = FileIdentity::of(candidate);
        if (!id.isValid())
            break;
        if (original.isValid() && id.device == original.device && id.inode == original.inode)
            return 0;
    }
    return row.fileSize;
}

// Restores a file only if the recorded place still holds the same one. Both refusals about
// identity set `gone`; a failed move does not, because the file is still there.
UndoOutcome moveBack(const HistoryItem& item)
{
    UndoOutcome out;
    const QString from = item.resultingPath.value_or(QString());
    const QString name = item.file.name.isEmpty() ? QFileInfo(item.file.path).fileName() : item.file.name;
    const bool trashed = item.action == FlickdeckAction::trash;
    const QString where = trashed ? QStringLiteral("the Trash") : Paths::withTilde(QFileInfo(from).absolutePath());
    const FileIdentity now = FileIdentity::of(from);
    if (!now.isValid() || now.device != item.identity.device || now.inode != item.identity.inode) {
        out.gone = true;
        out.message = QStringLiteral("Cannot undo: “%1” is no longer in %2.").arg(name, where);
        return out;
    }
    // Same device and inode but still unequal: the file was altered in place, for instance its
    // size went from 10 to 12 bytes.
    if (now != item.identity) {
        out.gone = true;
        out.message = QStringLiteral("Cannot undo: “%1” in %2 has changed since, so it stays there.").arg(name, where);
        return out;
    }
    // Built once, because both ways back can find the original path occupied.
    const QString taken = QStringLiteral("Cannot undo: %1 is taken by another file. %2 stays in %3.")
                              .arg(item.file.path, name, where);
    if (trashed) {
        const Result<void, int> back = Trash::putBack(from, item.file.path);
        if (!back.ok()) {
            out.message = back.error() == EEXIST
                              ? taken
                              : QStringLiteral("Cannot undo: %1 (%2 stays in %3)").arg(sysError(back.error()), name, where);
            return out;
        }
    } else {
        bool nameTaken = false;
        const Result<QString, QString> back = moveToPath(from, item.file.path, &nameTaken);
        if (!back.ok()) {
            out.message = nameTaken ? taken : QStringLiteral("Cannot undo: ") + back.error();
            return out;
        }
    }
    out.ok = true;
    return out;
}

// Finds the original by identity, since the Trash may have given it another name. Returns the
// deleted path, or nothing when the identity is invalid, no entry matches or the deletion fails.
std::optional<QString> removeTrashedOriginal(const FileIdentity& original)
{
    if (!original.isValid())
        return std::nullopt;
    for (const QString& files : Trash::filesFolders()) {
        // The identity includes the device, so no entry on another device could match and the
        // folder need not be listed.
        if (Paths::deviceOf(files) != original.device)
            continue;
        // Hidden brings in dotfiles, and System brings in broken links and special files, which
        // QDir otherwise leaves out.
        const QStringList entries =
            QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            const QString path = Paths::join(files, e);
            if (FileIdentity::of(path) != original)
                continue;
            if (Trash::deleteFromTrash(path).ok())
                return path;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace DecisionWork

} // namespace kv
