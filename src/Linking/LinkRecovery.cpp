#include "Linking/LinkService.h"
#include "Linking/LinkWork.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Files/Trash.h"
#include "Files/TreeCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <unistd.h>

namespace kv {

using namespace linkwork;

namespace {

// Steps after which the copy is whole, flushed and checked against the item.
bool copyIsWhole(const QString& step)
{
    static const QSet<QString> after = {
        QStringLiteral("trashing"), QStringLiteral("renamingAside"), QStringLiteral("evacuating"),
        QStringLiteral("linking"),  QStringLiteral("registering"),
    };
    return after.contains(step);
}

// Where the Trash put the item whose device and inode the record kept: a
// rename into the Trash keeps both.
QString findInTrash(const JournalRecord& r)
{
    const QString device = r.text(QStringLiteral("device"));
    const QString inode = r.text(QStringLiteral("inode"));
    if (device.isEmpty() || inode.isEmpty())
        return {};
    for (const QString& files : Trash::filesFolders()) {
        const QStringList names = QDir(files).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& n : names) {
            const QString p = Paths::join(files, n);
            struct stat st;
            if (::lstat(Paths::toNative(p).constData(), &st) == 0 && QString::number(st.st_dev) == device &&
                QString::number(st.st_ino) == inode)
                return p;
        }
    }
    return {};
}

struct Plan {
    QSet<QUuid> registered;   // row ids the registry file holds now
    QList<LinkedFile> add;
    QSet<QUuid> remove;
    QList<JournalRecord> finishAfterRegistry;
    QStringList messages;
};

void recoverMove(JournalRecord r, Plan& plan)
{
    const QString name = r.text(QStringLiteral("name"));
    const QString file = r.text(QStringLiteral("originalPath"));
    const QString finalPath = r.text(QStringLiteral("final"));
    const QString staging = r.text(QStringLiteral("staging"));
    const QString step = r.currentStep();
    const QString drive = finalPath.isEmpty() ? QString() : QFileInfo(finalPath).absolutePath();
    // A working copy is never anything but a working copy; one on a drive
    // that is not there now goes when the drive is back.
    const bool reachable = r.stagingReachable();
    if (!reachable)
        r.leaveStagingForLater();
    const bool stagingLeft = reachable && !staging.isEmpty() && TreeCopy::entryExists(staging);
    if (stagingLeft)
        TreeCopy::removeTree(staging);
    const bool copyExists = !finalPath.isEmpty() && TreeCopy::entryExists(finalPath);
    // Registered already: only the record was left to go.
    if (plan.registered.contains(QUuid::fromString(r.text(QStringLiteral("rowId"))))) {
        r.finish();
        return;
    }
    // The copy at the final name is ours once the rename took the working
    // copy there (a rename never replaces anything).
    const bool copyIsOurs = copyExists && step != QStringLiteral("copying") &&
                            !(step == QStringLiteral("naming") && stagingLeft);
    auto register_ = [&](bool evacuated) {
        LinkedFile row = rowOf(r, evacuated);
        if (row.dateLinked == 0.0)
            row.setDateLinked(QDateTime::currentDateTimeUtc());
        plan.add << row;
        plan.finishAfterRegistry << r;
        plan.messages << QStringLiteral("“%1” was moved to %2 and linked; its move had been cut short.").arg(name, finalPath);
    };
    auto undone = [&] {
        if (copyIsOurs)
            TreeCopy::removeTree(finalPath);
        plan.messages << QStringLiteral("“%1” is in its place as before; its move to %2 had been cut short and was "
                                        "undone.")
                             .arg(name, drive);
        r.finish();
    };

    if (pointsTo(file, finalPath) && copyExists)
        return register_(false);
    const QString inner = Paths::join(file, LinkService::evacuationLinkName);
    if (step == QStringLiteral("evacuating") || pointsTo(inner, finalPath)) {
        // Part of the folder may already be in the Trash, and which part is
        // not known: the evacuation is finished, since the copy is whole.
        if (copyExists && isDirectoryNoFollow(file)) {
            bool ok = true;
            for (const QString& e :
                 QDir(file).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (e != LinkService::evacuationLinkName && !Trash::moveToTrash(Paths::join(file, e)).ok())
                    ok = false;
            }
            if (ok && (pointsTo(inner, finalPath) || QFile::link(finalPath, inner)))
                return register_(true);
        }
        plan.messages << QStringLiteral("“%1” was being emptied into the Trash when its move was cut short; what is "
                                        "left of it is at %2, the rest is in the Trash, and a complete copy is at %3.")
                             .arg(name, file, finalPath);
        r.finish();
        return;
    }
    if (TreeCopy::entryExists(file))
        return undone();   // the item never left its place

    // Nothing at the old path: the item went to the Trash or to its backup
    // name. A whole copy is linked; otherwise the item comes back.
    const QString backup = r.text(QStringLiteral("backup"));
    QString aside = !backup.isEmpty() && TreeCopy::entryExists(backup) ? backup : findInTrash(r);
    if (copyExists && copyIsWhole(step)) {
        if (QFile::link(finalPath, file))
            return register_(false);
    }
    if (!aside.isEmpty()) {
        const bool back = aside == backup ? TreeCopy::renameNoReplace(aside, file).ok() : Trash::putBack(aside, file).ok();
        if (back)
            return undone();
        plan.messages << QStringLiteral("“%1” couldn’t be put back at %2 after its move was cut short; it is at %3.")
                             .arg(name, file, aside);
        r.finish();
        return;
    }
    plan.messages << QStringLiteral("“%1” was not found at %2 or in the Trash after its move was cut short.").arg(name, file);
    r.finish();
}

void recoverRestore(JournalRecord r, Plan& plan)
{
    const QString name = r.text(QStringLiteral("name"));
    const QString old = r.text(QStringLiteral("originalPath"));
    const QString external = r.text(QStringLiteral("external"));
    const QString staging = r.text(QStringLiteral("staging"));
    const QUuid rowId = QUuid::fromString(r.text(QStringLiteral("rowId")));
    const bool deleteCopy = r.fields().value(QStringLiteral("deleteExternalCopy")).toBool();
    const QString step = r.currentStep();
    const bool stagingExists = !staging.isEmpty() && TreeCopy::entryExists(staging);
    const QString inner = Paths::join(old, LinkService::evacuationLinkName);

    auto finished = [&] {
        if (deleteCopy && TreeCopy::entryExists(external))
            TreeCopy::removeTree(external);
        plan.remove.insert(rowId);
        plan.finishAfterRegistry << r;
        plan.messages << QStringLiteral("“%1” was restored to %2; its restore had been cut short.").arg(name, old);
    };

    if (step == QStringLiteral("copying")) {
        if (stagingExists)
            TreeCopy::removeTree(staging);
        plan.messages << QStringLiteral("“%1” stays linked; its restore had been cut short and was undone.").arg(name);
        r.finish();
        return;
    }
    if (stagingExists) {
        // The copy beside the old path is whole: the swap is finished.
        if (pointsTo(old, external))
            QFile::remove(old);
        else if (pointsTo(inner, external) &&
                 QDir(old).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size() == 1) {
            QFile::remove(inner);
            QDir().rmdir(old);
        }
        if (TreeCopy::renameNoReplace(staging, old).ok())
            return finished();
        TreeCopy::removeTree(staging);
        if (!TreeCopy::entryExists(old))
            QFile::link(external, old);
        plan.messages << QStringLiteral("“%1” couldn’t be restored to %2 after its restore was cut short; it stays "
                                        "linked to %3.")
                             .arg(name, old, external);
        r.finish();
        return;
    }
    if (TreeCopy::entryExists(old) && !pointsTo(old, external) && !pointsTo(inner, external))
        return finished();   // the item is back; only the bookkeeping was left
    plan.messages << QStringLiteral("“%1” stays linked; its restore had been cut short.").arg(name);
    r.finish();
}

} // namespace

QStringList LinkService::recoverInterrupted()
{
    Plan plan;
    const QList<JournalRecord> records = JournalRecord::pending();
    if (records.isEmpty())
        return {};
    QFile file;
    if (PrivateFiles::openForReading(file, registryPath()))
        if (const auto rows = readRegistry(file); rows.ok())
            for (const LinkedFile& f : rows.value())
                plan.registered.insert(f.id);
    for (const JournalRecord& r : records) {
        if (r.kind() == moveKind)
            recoverMove(r, plan);
        else if (r.kind() == restoreKind)
            recoverRestore(r, plan);
    }
    if (!plan.add.isEmpty() || !plan.remove.isEmpty()) {
        const auto saved = updateRegistryFile([&plan](QList<LinkedFile>& rows) {
            rows.removeIf([&plan](const LinkedFile& f) { return plan.remove.contains(f.id); });
            for (const LinkedFile& added : plan.add)
                if (std::none_of(rows.begin(), rows.end(), [&added](const LinkedFile& f) { return f.id == added.id; }))
                    rows.append(added);
        });
        if (saved.ok()) {
            for (JournalRecord r : plan.finishAfterRegistry)
                r.finish();
        } else {
            // The records stay, so the next start registers them.
            plan.messages << QStringLiteral("The list of linked items could not be updated (%1); it will be tried "
                                            "again at the next start.")
                                 .arg(saved.error());
        }
    }
    for (const QString& m : plan.messages)
        Console::line(QStringLiteral("[Recovery] ") + m);
    return plan.messages;
}

} // namespace kv
