/*
 * Carries out the ways of removing an application: the Trash, deletion as administrator, flatpak
 * uninstall, and apt-get through pkexec. Each one first refuses what it may not remove, then
 * removes the application, and on success hands over to removedThenLeftovers(), which trashes the
 * leftovers and adds up the freed bytes. For a Debian package, planPackageRemoval() simulates the
 * removal first, packageConfirmation() words the plan for the user, and removePackages() acts on
 * it. No state is kept between calls; the running flag, the command runner and the trash function
 * are passed in.
 */
#include "Apps/AppUninstall.h"

#include "Services/PermissionService.h"
#include "Format/ByteFormat.h"
#include "Platform/Console.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Files/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kv::Uninstall {

namespace {

QString printedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& s : items)
        quoted << QLatin1Char('"') + s + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Chooses the log prefix and the wording of failures. The admin style also logs each leftover that
// was trashed, while the uninstall style ends with one summary of the failures.
enum class LogStyle { uninstall, admin };

// The application is gone: it counts as freed, then the leftovers go to
// the Trash in order; one that stays is logged and skipped.
Outcome removedThenLeftovers(qint64 appBytes, const QList<Apps::AssociatedFile>& leftovers, const TrashFunction& trash,
                             LogStyle style)
{
    // Call this only once the application is really gone, since it reports appRemoved without
    // checking. With an application of 100 bytes and leftovers of 30 and 20, of which the second
    // fails, freed is 130 and failures has one entry.
    Outcome out;
    out.appRemoved = true;
    out.freed = appBytes;
    for (const Apps::AssociatedFile& f : leftovers) {
        const QString name = QFileInfo(f.path).fileName();
        // A leftover that carries a known listed item is passed on as it was listed; only without
        // one is the item captured from the path now.
        const Result<QString, QString> r = trash(f.listed.isKnown() ? f.listed : ListedItem::capture(f.path));
        if (r.ok()) {
            out.freed += f.size;
            if (style == LogStyle::admin)
                Console::line(QStringLiteral("[AdminDelete] Trashed leftover: ") + name);
            continue;
        }
        out.failures << name + QStringLiteral(": ") + r.error();
        Console::line(style == LogStyle::admin
                          ? QStringLiteral("[AdminDelete] Failed to trash leftover (expected for containers): ") + r.error()
                          : QStringLiteral("[Uninstall] Failed to trash leftover: ") + f.path + QStringLiteral(": ") +
                                r.error());
    }
    if (style == LogStyle::uninstall && !out.failures.isEmpty())
        Console::line(QStringLiteral("[Uninstall] Some items failed to delete: ") + printedList(out.failures));
    return out;
}

// Leaves appRemoved false and freed at 0, so a refusal can never look like a partial removal.
Outcome refused(const QString& why)
{
    Outcome o;
    o.error = why;
    return o;
}

// Goes from the most basic failure to the most specific: a tool that never started has no output
// or exit status worth reading, and one that was stopped may have printed only half a message.
QString toolError(const ProcessResult& r, const QString& tool)
{
    if (!r.started)
        return tool + QStringLiteral(" could not be started: ") + r.errorText;
    if (r.timedOut)
        return tool + QStringLiteral(" took too long and was stopped.");
    QString detail = QString::fromLocal8Bit(r.standardError).trimmed();
    // With nothing on standard error, the last line of standard output has to explain the failure:
    // "Reading\nE: busy\n" gives "E: busy". The exit status is the last resort.
    if (detail.isEmpty())
        detail = QString::fromLocal8Bit(r.standardOutput).trimmed().section(QLatin1Char('\n'), -1);
    if (detail.isEmpty())
        detail = QStringLiteral("exit status %1").arg(r.exitCode);
    return tool + QStringLiteral(" failed: ") + detail;
}

} // namespace

TrashFunction systemTrash()
{
    return [](const ListedItem& item) { return Trash::moveToTrash(item); };
}

QString runningMessage() { return QStringLiteral("App is currently running. Please quit it to continue."); }

Outcome moveToTrash(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers, bool running,
                    const TrashFunction& trash)
{
    if (running)
        return refused(runningMessage());
    // The application goes first. If this fails, no leftover has been touched, which is what the
    // added "Nothing was removed." relies on.
    const Result<QString, QString> r = trash(ListedItem::capture(app.path));
    if (!r.ok()) {
        Console::line(QStringLiteral("[Uninstall] Failed to trash app: ") + app.path + QStringLiteral(": ") +
                      r.error());
        return refused(r.error() + QStringLiteral("\nNothing was removed."));
    }
    return removedThenLeftovers(app.size, leftovers, trash, LogStyle::uninstall);
}

std::optional<QString> adminRefusal(const Apps::AppInfo& app, const QStringList& roots, bool running)
{
    if (running)
        return runningMessage();
    if (app.kind != Apps::AppKind::bundle)
        return QStringLiteral("Only an application folder or AppImage is removed with administrator rights.");
    const QFileInfo fi(app.path);
    // Asked before exists() and isDir(), because both follow links: a link to a folder would pass
    // as a folder, and a broken link would be reported as missing.
    if (fi.isSymLink())
        return QStringLiteral("%1 is a link, not the application itself; it is not removed with administrator rights.")
            .arg(app.path);
    if (!fi.exists())
        return QStringLiteral("%1 no longer exists.").arg(app.path);
    if (!fi.isDir() && !fi.isFile())
        return QStringLiteral("%1 is neither a folder nor a file.").arg(app.path);
    // Both sides are resolved to canonical paths, so a root reached through a link still compares
    // equal. The parent must be the root itself, not merely lie below it: with the root /opt,
    // /opt/tool is accepted and /opt/suite/tool is refused.
    const QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath();
    for (const QString& root : roots) {
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        // canonicalFilePath() is empty for a path that does not exist; without this test a missing
        // root would match a parent that cannot be resolved.
        if (!canonicalRoot.isEmpty() && parent == canonicalRoot)
            return std::nullopt;
    }
    QStringList shown;
    for (const QString& root : roots)
        shown << Paths::withTilde(root);
    return QStringLiteral("Only an application directly inside %1 is removed with administrator rights.")
        .arg(shown.join(QStringLiteral(", ")));
}

Outcome deleteWithAdminPrivileges(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers,
                                  const QStringList& roots, bool running, const PermissionService& permissions,
                                  const TrashFunction& trash)
{
    // The checks run here again, just before the deletion, so a caller need not have asked
    // adminRefusal() itself.
    if (const auto why = adminRefusal(app, roots, running))
        return refused(*why);
    const Result<void, PermissionError> r = permissions.deleteWithAdminRights(app.path);
    if (!r.ok()) {
        Console::line(QStringLiteral("[AdminDelete] Error: ") + r.error().message);
        return refused(r.error().message);
    }
    Console::line(QStringLiteral("[AdminDelete] Successfully deleted app: ") + app.name);
    return removedThenLeftovers(app.size, leftovers, trash, LogStyle::admin);
}

// An empty installation counts as the system one. Any name other than "user" or "system" is passed
// on, so "extra" becomes --installation=extra.
QStringList flatpakUninstallArguments(const Apps::AppInfo& app)
{
    QStringList args{QStringLiteral("uninstall"), QStringLiteral("--noninteractive"), QStringLiteral("-y")};
    if (app.installation == QLatin1String("user"))
        args << QStringLiteral("--user");
    else if (app.installation == QLatin1String("system") || app.installation.isEmpty())
        args << QStringLiteral("--system");
    else
        args << QStringLiteral("--installation=") + app.installation;
    args << app.bundleID;
    return args;
}

Outcome uninstallFlatpak(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers, bool running,
                         const CommandRunner& runner, const TrashFunction& trash)
{
    if (running)
        return refused(runningMessage());
    // An id needs at least two parts joined by dots: org.example.App matches, while "org" and an
    // empty id do not.
    static const QRegularExpression validId(QStringLiteral("^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)+$"));
    if (app.kind != Apps::AppKind::flatpak || !validId.match(app.bundleID).hasMatch())
        return refused(QStringLiteral("%1 is not a Flatpak application.").arg(app.name));
    const ProcessResult r = runner(QStringLiteral("flatpak"), flatpakUninstallArguments(app), 10 * 60 * 1000);
    if (!r.succeeded()) {
        const QString why = toolError(r, QStringLiteral("flatpak uninstall"));
        Console::line(QStringLiteral("[Uninstall] ") + why);
        return refused(why);
    }
    return removedThenLeftovers(app.size, leftovers, trash, LogStyle::uninstall);
}

// Reads the lines apt prints for removed and purged packages; both prefixes are five characters
// long. "Remv libfoo:amd64 [1.2]" gives "libfoo", and a second line for libfoo:i386 adds nothing,
// since the architecture is cut off and duplicates are dropped.
QStringList parseSimulatedRemovals(const QByteArray& aptOutput)
{
    QStringList packages;
    for (const QByteArray& raw : aptOutput.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Remv ") && !line.startsWith("Purg "))
            continue;
        QString name = QString::fromUtf8(line.mid(5)).section(QLatin1Char(' '), 0, 0);
        if (const qsizetype colon = name.indexOf(QLatin1Char(':')); colon >= 0)
            name.truncate(colon);
        if (!name.isEmpty() && !packages.contains(name))
            packages << name;
    }
    return packages;
}

// The simulated run (-s) changes nothing. The packages are filled in only at the very end, so a
// plan with an error has an empty list, and removePackages() refuses it.
PackagePlan planPackageRemoval(const Apps::AppInfo& app, const CommandRunner& runner,
                               const QHash<QString, Dpkg::Package>& installed)
{
    PackagePlan plan;
    if (app.kind != Apps::AppKind::debian || !Dpkg::isValidPackageName(app.packageName)) {
        plan.error = QStringLiteral("%1 does not belong to a Debian package.").arg(app.name);
        return plan;
    }
    // The flag on the scanned record and the package database are both asked; either one is enough
    // to refuse.
    if (app.isProtected || installed.value(app.packageName).isProtected()) {
        plan.error = QStringLiteral("%1 belongs to the package %2, which the system needs. It is not removed.")
                         .arg(app.name, app.packageName);
        return plan;
    }
    const ProcessResult r = runner(QStringLiteral("apt-get"),
                                   {QStringLiteral("-s"), QStringLiteral("remove"), app.packageName}, 120000);
    if (!r.succeeded()) {
        plan.error = toolError(r, QStringLiteral("apt-get"));
        return plan;
    }
    const QStringList packages = parseSimulatedRemovals(r.standardOutput);
    // A successful exit is not enough: the simulation must name the application's own package
    // among the removals.
    if (!packages.contains(app.packageName)) {
        plan.error = QStringLiteral("apt-get would not remove %1; it may already be gone.").arg(app.packageName);
        return plan;
    }
    QStringList needed;
    for (const QString& p : packages) {
        const auto it = installed.constFind(p);
        // A package the database does not know stays in the plan but adds no bytes.
        if (it == installed.constEnd())
            continue;
        // The database counts in KiB, the plan in bytes: 2048 KiB adds 2097152.
        plan.bytes += it->installedSizeKiB * 1024;
        if (it->isProtected())
            needed << p;
    }
    // Collected over the whole loop instead of stopping at the first, so the message names every
    // needed package it found.
    if (!needed.isEmpty()) {
        plan.error = QStringLiteral("Removing %1 would also remove %2, which the system needs. Nothing was removed.")
                         .arg(app.packageName, needed.join(QStringLiteral(", ")));
        return plan;
    }
    plan.packages = packages;
    return plan;
}

QString packageConfirmation(const PackagePlan& plan)
{
    // The arguments fill %1 to %4 in this order: count, singular or plural noun, size, names. Two
    // packages start the text with "apt-get will remove 2 packages".
    return QStringLiteral("apt-get will remove %1 %2 (%3):\n\n%4\n\n"
                          "Removed packages cannot be restored from the Trash.")
        .arg(plan.packages.size())
        .arg(plan.packages.size() == 1 ? QStringLiteral("package") : QStringLiteral("packages"))
        .arg(ByteFormat::file(plan.bytes))
        .arg(plan.packages.join(QStringLiteral(", ")));
}

Outcome removePackages(const Apps::AppInfo& app, const PackagePlan& plan, const QList<Apps::AssociatedFile>& leftovers,
                       bool running, const CommandRunner& runner, const TrashFunction& trash, const QString& aptGet)
{
    const QStringList& packages = plan.packages;
    if (running)
        return refused(runningMessage());
    // The plan and the application arrive separately, so this ties them together: a plan that
    // failed, or one made for another package, stops here.
    if (packages.isEmpty() || !packages.contains(app.packageName))
        return refused(QStringLiteral("%1 does not belong to a Debian package.").arg(app.name));
    // The names become arguments of a command run as administrator, so each one is checked again,
    // whatever produced the plan.
    for (const QString& p : packages)
        if (!Dpkg::isValidPackageName(p))
            return refused(QStringLiteral("\"%1\" is not a package name.").arg(p));
    if (aptGet.isEmpty())
        return refused(QStringLiteral("apt-get is not installed in the system's folders, so nothing was removed."));
    // The -y answers apt-get's own question, as the user has no terminal here to answer it in.
    QStringList args{aptGet, QStringLiteral("remove"), QStringLiteral("-y")};
    args << packages;
    const ProcessResult r = runner(QStringLiteral("pkexec"), args, 30 * 60 * 1000);
    if (!r.succeeded()) {
        QString why = toolError(r, QStringLiteral("apt-get remove"));
        // pkexec uses 126 and 127 for its own failures, when apt-get never ran, so the text about
        // apt-get is replaced. The exit code is looked at only when the program started and ended
        // by itself.
        if (r.started && !r.timedOut && r.exitCode == 126)
            why = QStringLiteral("The administrator password request was cancelled or refused.");
        else if (r.started && !r.timedOut && r.exitCode == 127)
            why = QStringLiteral("No authentication agent is running to ask for the administrator password.");
        Console::line(QStringLiteral("[AdminDelete] Error: ") + why);
        return refused(why);
    }
    Console::line(QStringLiteral("[AdminDelete] Successfully deleted app: ") + app.name);
    // The larger figure counts: a plan of 50 MB for an application of 40 MB reports 50 MB, and a
    // plan whose packages had no known size falls back on the application's.
    return removedThenLeftovers(qMax(plan.bytes, app.size), leftovers, trash, LogStyle::admin);
}

} // namespace kv::Uninstall
