/*
 * Builds the list of installed applications from Flatpak's own list, from desktop entries owned by
 * Debian packages, and from AppImages and application folders below a set of root folders. scan
 * takes these sources in that order and records what it has already joined, so that one
 * application does not come back as a second row from a later step. Folders come in through
 * AppLocations and commands through a CommandRunner, which leaves scan independent of where they
 * come from. Each row's last use depends on its kind, identifier and program paths, so those are
 * filled in before lastUsed is called.
 */
#include "Apps/InstalledApps.h"

#include "Apps/DesktopEntry.h"
#include "Apps/DpkgDatabase.h"
#include "Files/FileWalker.h"
#include "Platform/AdminRemoval.h"
#include "Platform/KeyFile.h"
#include "Platform/Paths.h"
#include "Platform/RegularFile.h"
#include "Platform/UniqueFd.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

CommandRunner systemCommandRunner()
{
    return [](const QString& program, const QStringList& arguments, int timeoutMs) {
        // pkexec, apt-get and flatpak change the system: only root's own
        // copies in the system's folders are run, never one found on PATH.
        const QString exe = program.startsWith(QLatin1Char('/')) ? program : trustedSystemProgram(program);
        if (exe.isEmpty() || !QFileInfo(exe).isExecutable()) {
            // The caller gets an ordinary result carrying the error text, and no process is
            // started.
            ProcessResult r;
            r.errorText = program + QStringLiteral(" is not installed");
            return r;
        }
        // Whatever runs as administrator goes through the one door to pkexec.
        if (QFileInfo(exe).fileName() == QLatin1String("pkexec"))
            return AdminRemoval::runAsAdministrator(exe, arguments);
        return runProcess(exe, arguments, timeoutMs);
    };
}

AppLocations AppLocations::current()
{
    AppLocations l;
    const QString home = Paths::home();
    l.flatpakUserDir = Paths::join(Paths::dataHome(), QStringLiteral("flatpak"));
    l.flatpakSystemDir = QStringLiteral("/var/lib/flatpak");
    // Order matters: loadAll lets an id in an earlier folder hide the same id in later ones, so
    // the user's own folder goes first and can override the system's entries.
    l.dataDirs << Paths::dataHome();
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    // Covers a variable that is unset as well as one set to nothing.
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        l.dataDirs << QDir::cleanPath(d);
    // Flatpak's exports are on the search path of a logged-in session, but
    // not always of a program started some other way.
    for (const QString& exports : {Paths::join(l.flatpakUserDir, QStringLiteral("exports/share")),
                                   Paths::join(l.flatpakSystemDir, QStringLiteral("exports/share"))})
        if (!l.dataDirs.contains(exports))
            l.dataDirs << exports;
    // Keeps the first of equal folders, so precedence is unchanged. The cleanPath above makes
    // "/usr/share/" and "/usr/share" equal for this purpose.
    l.dataDirs.removeDuplicates();
    l.appRoots = {Paths::join(home, QStringLiteral("Applications")), Paths::join(home, QStringLiteral(".local/bin")),
                  Paths::join(home, QStringLiteral("opt")), QStringLiteral("/opt")};
    l.dpkgDir = QStringLiteral("/var/lib/dpkg");
    l.locale = DesktopEntries::currentLocale();
    return l;
}

namespace Utils {

qint64 directorySize(const QString& path)
{
    // lstat does not follow links, so a link to a folder counts as 0 instead of the size of its
    // target; a missing path or a plain file gives 0 too.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    WalkOptions o;
    // Hard links to one file share the same blocks, so counting each name would overstate the
    // size.
    o.countHardLinksOnce = true;
    const WalkTotals t = FileWalker::walk(path, o);
    // Takes the folder's own blocks off, leaving its contents. st_blocks is in units of 512 bytes:
    // a total of 40960 with 8 blocks gives 40960 - 4096 = 36864. qMax keeps the result from going
    // negative when the walk reports less than the folder's own blocks.
    return qMax<qint64>(0, t.allocatedBytes - static_cast<qint64>(st.st_blocks) * 512);
}

} // namespace Utils

namespace InstalledApps {

QString withoutVersion(QString name)
{
    // The architecture at the end, then everything from the first separator
    // followed by a digit (the version).
    static const QRegularExpression arch(
        QStringLiteral("([-_. ](x86[-_]64|amd64|aarch64|arm64|armhf|armv7hl|i[36]86|x64|noarch|linux|universal))+$"),
        QRegularExpression::CaseInsensitiveOption);
    // "Tool_v2.1" becomes "Tool", while "App2" stays whole because no separator stands before its
    // digit.
    static const QRegularExpression version(QStringLiteral("[-_ ]v?\\d.*$"), QRegularExpression::CaseInsensitiveOption);
    // The architecture has to go first. "Foo-x86_64" becomes "Foo" here, but the version pattern
    // alone would match at "_64" and leave "Foo-x86". With both parts, "Foo-1.2.3-x86_64" becomes
    // "Foo-1.2.3" and then "Foo".
    name.replace(arch, QString());
    name.replace(version, QString());
    return name;
}

namespace {

const QString kGenericIcon = QStringLiteral("application-x-executable");

// Matches anywhere in the text and in any case, so it serves for Flatpak ids, package names, entry
// ids and AppImage names alike. scan leaves out whatever matches.
bool isOwnApplication(const QString& identifier)
{
    return identifier.toLower().contains(QLatin1String("kestrelvault"));
}

// The allocated size of an item: a file's own blocks, a folder's contents.
qint64 itemSize(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isDir() && !fi.isSymLink())
        return Utils::directorySize(path);
    return FileWalker::allocatedSize(path);
}

// When the application was last opened: now while it runs, else the access
// time of its main file where the file system keeps access times.
std::optional<QDateTime> lastUsed(const Apps::AppInfo& app, const QString& mainFile,
                                  const QList<RunningProcesses::Process>& running)
{
    // A running application needs no file date, so this comes before the checks that may give
    // nothing.
    if (isRunning(app, running, [](int pid) { return RunningProcesses::flatpakAppId(pid); }))
        return QDateTime::currentDateTime();
    if (mainFile.isEmpty())
        return std::nullopt;
    struct stat st;
    // stat follows links, so the date is that of the program and not of a link to it. A time of
    // zero or less counts as no date.
    if (::stat(QFile::encodeName(mainFile).constData(), &st) != 0 || st.st_atim.tv_sec <= 0)
        return std::nullopt;
    // Where access times are not kept, the stored value would be stale yet look like a real last
    // use.
    if (!Volumes::recordsAccessTimes(mainFile))
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(st.st_atim.tv_sec);
}

// An absolute path must exist, and a bare name is searched for on PATH. A relative path with a
// slash gives nothing, as there is no folder to resolve it against. An empty result means the
// program is missing, which scan relies on for TryExec.
QString resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (program.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(program) ? QDir::cleanPath(program) : QString();
    if (program.contains(QLatin1Char('/')))
        return {};
    return QStandardPaths::findExecutable(program);
}

// ".appimage" is nine characters long in any case, so "Tool.AppImage" becomes "Tool".
QString stripAppImageExtension(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive))
        return fileName.chopped(9);
    return fileName;
}

// An empty entry name leaves the present one, so callers set a fallback name first. The icon is
// replaced in any case, by the generic one if the entry has none, and the category only when a
// main one is recognised.
void applyEntry(Apps::AppInfo& app, const DesktopEntry& e)
{
    app.name = e.name.isEmpty() ? app.name : e.name;
    app.iconName = e.icon.isEmpty() ? kGenericIcon : e.icon;
    if (const QString c = DesktopEntries::mainCategoryLabel(e.categories); !c.isEmpty())
        app.category = c;
}

// The facts of an AppImage or application folder: what it runs, its size,
// its uninstaller, who may remove it and when it was last opened.
Apps::AppInfo describeBundle(Apps::AppInfo app, const QString& item, const QString& program,
                             const QList<RunningProcesses::Process>& running)
{
    app.kind = Apps::AppKind::bundle;
    app.path = item;
    const bool folder = QFileInfo(item).isDir();
    // The trailing slash tells isRunning to match by prefix: "/opt/foo/" covers "/opt/foo/bin/x"
    // but not "/opt/foobar/x". A single file is compared whole.
    app.executables << (folder ? item + QLatin1Char('/') : item);
    // A program whose resolved path lies outside the folder would escape the prefix match, so it
    // is listed by itself.
    if (folder && !program.isEmpty() && !Paths::isSameOrInside(program, item))
        app.executables << program;
    app.size = itemSize(item);
    if (folder)
        app.uninstallerPath = findUninstaller(item);
    app.requiresAdminToDelete = needsAdminToRemove(item);
    // For a folder the date comes from its program, since the folder's own access time says
    // nothing about the program being started. An AppImage is itself the program.
    app.lastUsedDate = lastUsed(app, folder ? program : item, running);
    return app;
}

// The folder a Flatpak application is deployed in.
QString flatpakAppDir(const FlatpakApp& fp, const AppLocations& loc, const CommandRunner& runner)
{
    // The user and system installations have known places, so only a differently named
    // installation costs a call to flatpak.
    if (fp.installation == QLatin1String("user"))
        return Paths::join(loc.flatpakUserDir, QStringLiteral("app/") + fp.id);
    if (fp.installation == QLatin1String("system") || fp.installation.isEmpty())
        return Paths::join(loc.flatpakSystemDir, QStringLiteral("app/") + fp.id);
    const ProcessResult r = runner(QStringLiteral("flatpak"),
                                   {QStringLiteral("--installation=") + fp.installation, QStringLiteral("info"),
                                    QStringLiteral("--show-location"), fp.id},
                                   30000);
    if (!r.succeeded())
        return {};
    const QString location = QString::fromUtf8(r.standardOutput).trimmed();
    // Cuts the reported location just after the id, giving the same shape as the two cases above:
    // "/srv/fp/app/org.x.Y/x86_64/stable" becomes "/srv/fp/app/org.x.Y". Without the marker the
    // result is empty, and scan then records a size of 0.
    const QString marker = QStringLiteral("/app/") + fp.id;
    const qsizetype at = location.indexOf(marker);
    return at < 0 ? QString() : location.left(at + marker.size());
}

// The program Flatpak starts for the application, from its metadata.
QString flatpakMainFile(const QString& appDir)
{
    const QString command =
        KeyFile::valueInFile(Paths::join(appDir, QStringLiteral("current/active/metadata")), "Application", "command");
    // The command becomes part of a path, where ".." could lead out of the bin folder; such a
    // value is treated like a missing one.
    if (command.isEmpty() || command.contains(QLatin1String("..")))
        return {};
    return Paths::join(appDir, QStringLiteral("current/active/files/bin/") + command);
}

} // namespace

QStringList flatpakListArguments()
{
    // parseFlatpakList reads the columns by position, so a change of order here must be made there
    // too.
    return {QStringLiteral("list"), QStringLiteral("--app"),
            QStringLiteral("--columns=application,name,version,installation")};
}

QList<FlatpakApp> parseFlatpakList(const QByteArray& output)
{
    QList<FlatpakApp> apps;
    for (const QByteArray& raw : output.split('\n')) {
        const QList<QByteArray> cols = raw.split('\t');
        const QString id = QString::fromUtf8(cols.value(0)).trimmed();
        // Application ids always have a dot; a heading or blank line has none.
        if (!id.contains(QLatin1Char('.')) || id.contains(QLatin1Char(' ')) || id.contains(QLatin1Char('/')))
            continue;
        FlatpakApp a;
        a.id = id;
        // value() gives an empty array for a column that is not there, so a short line still
        // yields an application; scan falls back to the id when the name is empty.
        a.name = QString::fromUtf8(cols.value(1)).trimmed();
        a.version = QString::fromUtf8(cols.value(2)).trimmed();
        a.installation = QString::fromUtf8(cols.value(3)).trimmed();
        apps << a;
    }
    return apps;
}

// The file name's extension is enough by itself; only files without it are opened and checked for
// the AppImage mark in their header.
bool isAppImage(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile())
        return false;
    if (fi.fileName().endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive))
        return true;
    // Reading the head must not touch the access time, which tells when
    // the application was last opened; a file we may not open that way is
    // left unread. Nor is a pipe put there since the look above waited on.
    const UniqueFd fd(RegularFile::openForReading(path, nullptr, O_NONBLOCK, FileDates::AccessTime::MustStay));
    if (fd.get() < 0)
        return false;
    // Eleven bytes reach just as far as the last byte tested, at index 10; a shorter file cannot
    // match.
    char head[11];
    const ssize_t n = ::read(fd.get(), head, sizeof head);
    // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part
    // of the \x7f escape.
    return n == 11 && std::memcmp(head, "\x7f" "ELF", 4) == 0 && head[8] == 'A' && head[9] == 'I' &&
           (head[10] == 1 || head[10] == 2);
}

// Finds the item directly below one of the roots that holds the program. With root "/opt",
// "/opt/foo/bin/foo" leaves "foo/bin/foo", whose first part gives "/opt/foo". Empty when the
// program lies under none of them.
QString bundleFor(const QString& programPath, const QStringList& roots)
{
    if (programPath.isEmpty())
        return {};
    const QString given = QDir::cleanPath(programPath);
    const QString canonical = QFileInfo(given).canonicalFilePath();
    // The path as given is tried first, then the one with links resolved, so a link in "/usr/bin"
    // that points into "/opt/foo" still leads to "/opt/foo".
    for (const QString& candidate : {given, canonical}) {
        if (candidate.isEmpty())
            continue;
        for (const QString& rootPath : roots) {
            // The root may be a link as well, so both of its spellings are compared; the canonical
            // one is empty when the folder does not exist.
            for (const QString& root : {QDir::cleanPath(rootPath), QFileInfo(rootPath).canonicalFilePath()}) {
                if (root.isEmpty() || candidate == root || !Paths::isSameOrInside(candidate, root))
                    continue;
                const QString rel = candidate.mid(root.size() + 1);
                const QString first = rel.section(QLatin1Char('/'), 0, 0);
                if (first.startsWith(QLatin1Char('.')))
                    continue;
                const QString item = Paths::join(root, first);
                const QFileInfo fi(item);
                if (fi.isSymLink())
                    continue;   // a launcher link; the program itself lies elsewhere
                // A file lying directly in a root counts only if it is an AppImage; a plain script
                // in "~/.local/bin" does not become an application.
                if (!rel.contains(QLatin1Char('/'))) {
                    if (isAppImage(item))
                        return item;
                } else if (fi.isDir()) {
                    return item;
                }
            }
        }
    }
    return {};
}

// Looks in the folder itself before its "bin", and in each tries the exact names in their listed
// order before looser matches.
std::optional<QString> findUninstaller(const QString& folder)
{
    static const QStringList names = {QStringLiteral("Uninstall.app"), QStringLiteral("Uninstaller.app"),
                                      QStringLiteral("uninstall.sh"), QStringLiteral("Uninstall"),
                                      QStringLiteral("Uninstaller")};
    for (const QString& sub : {QString(), QStringLiteral("bin")}) {
        const QDir dir(sub.isEmpty() ? folder : Paths::join(folder, sub));
        if (!dir.exists())
            continue;
        for (const QString& n : names)
            if (QFileInfo::exists(dir.filePath(n)))
                return dir.filePath(n);
        // The looser match wants "uninstall" somewhere in the name and one of three extensions, so
        // "foo-uninstall.sh" is taken and "uninstall.txt" is not. Sorting by name settles which
        // one wins when several fit.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& n : entries) {
            const QString ext = QFileInfo(n).suffix();
            if (n.contains(QLatin1String("uninstall"), Qt::CaseInsensitive) &&
                (ext == QLatin1String("app") || ext == QLatin1String("sh") || ext == QLatin1String("tool")))
                return dir.filePath(n);
        }
    }
    return std::nullopt;
}

bool needsAdminToRemove(const QString& path)
{
    const QFileInfo fi(path);
    const QByteArray parent = QFile::encodeName(fi.absolutePath());
    // Removing a name changes the folder that holds it, so the parent's write permission decides
    // first, whatever the item's own mode is.
    if (::access(parent.constData(), W_OK) != 0)
        return true;
    // Moving a folder to another parent rewrites its "..", which needs
    // write permission on the folder itself.
    return fi.isDir() && !fi.isSymLink() && ::access(QFile::encodeName(path).constData(), W_OK) != 0;
}

bool isRunning(const Apps::AppInfo& app, const QList<RunningProcesses::Process>& running,
               const std::function<QString(int pid)>& flatpakIdOf)
{
    // Flatpak programs run in a sandbox with its own paths, so they are matched by application id,
    // not by file. Without a lookup function the answer is no.
    if (app.kind == Apps::AppKind::flatpak) {
        for (const RunningProcesses::Process& p : running)
            if (flatpakIdOf && flatpakIdOf(p.pid) == app.bundleID)
                return true;
        return false;
    }
    for (const RunningProcesses::Process& p : running) {
        for (const QString& exe : app.executables) {
            // A script runs as its interpreter; the script it names counts too.
            for (const QString& ran : {p.executable, p.script}) {
                // Empty paths are passed over. An entry ending in "/" matches whatever runs below
                // that folder; other entries need the exact path.
                if (!ran.isEmpty() && (exe.endsWith(QLatin1Char('/')) ? ran.startsWith(exe) : ran == exe))
                    return true;
            }
        }
    }
    return false;
}

QList<Apps::AppInfo> scan(const AppLocations& loc, const CommandRunner& runner,
                    const QList<RunningProcesses::Process>& running)
{
    QList<Apps::AppInfo> apps;
    // The pointers gathered below (`entry`, `visible`, `packageEntry`) point into this list, so it
    // must stay unchanged until scan returns.
    const QList<DesktopEntry> entries = DesktopEntries::loadAll(loc.dataDirs, loc.locale);
    QSet<QString> consumed;   // entry ids already joined to an application

    // Flatpak applications, by their own list.
    const ProcessResult listed = runner(QStringLiteral("flatpak"), flatpakListArguments(), 60000);
    // When the command fails, for example because Flatpak is not installed, the list is simply
    // empty and the other sources are still scanned.
    const QList<FlatpakApp> flatpaks =
        listed.succeeded() ? parseFlatpakList(listed.standardOutput) : QList<FlatpakApp>{};
    for (const FlatpakApp& fp : flatpaks) {
        const DesktopEntry* entry = nullptr;
        for (const DesktopEntry& e : entries) {
            // The X-Flatpak key decides when present; the file name is compared only without it.
            // Each matching entry is consumed, even if the application is then skipped, so none
            // returns as a package or bundle, while the first match supplies the name and icon.
            if (e.flatpakId == fp.id || (e.flatpakId.isEmpty() && e.baseId() == fp.id)) {
                consumed.insert(e.fileId);
                if (!entry)
                    entry = &e;
            }
        }
        // A hidden entry removes the application, but one with no entry at all is still listed
        // under its Flatpak name or id.
        if ((entry && !entry->isVisibleApplication()) || isOwnApplication(fp.id))
            continue;
        Apps::AppInfo app;
        app.kind = Apps::AppKind::flatpak;
        app.bundleID = fp.id;
        app.name = fp.name.isEmpty() ? fp.id : fp.name;
        app.iconName = fp.id;
        if (entry)
            applyEntry(app, *entry);
        if (!fp.version.isEmpty())
            app.version = fp.version;
        app.installation = fp.installation;
        // The size and the main file are both worked out from this path, so it is set before them.
        app.path = flatpakAppDir(fp, loc, runner);
        app.size = app.path.isEmpty() ? 0 : Utils::directorySize(app.path);
        app.lastUsedDate = lastUsed(app, flatpakMainFile(app.path), running);
        apps << app;
    }

    QList<const DesktopEntry*> visible;
    QSet<QString> visiblePaths;
    for (const DesktopEntry& e : entries) {
        // Entries that name a Flatpak application are dropped even if Flatpak did not list it,
        // since that list alone decides which ones are installed.
        if (consumed.contains(e.fileId) || !e.isVisibleApplication() || !e.flatpakId.isEmpty())
            continue;
        // An entry whose TryExec program is missing belongs to nothing installed.
        if (!e.tryExec.isEmpty() && resolveProgram(e.tryExec).isEmpty())
            continue;
        visible << &e;
        visiblePaths.insert(e.path);
    }

    // Debian packages: the package that owns the entry's file, one row each.
    const QHash<QString, QString> owners = Dpkg::owners(Paths::join(loc.dpkgDir, QStringLiteral("info")), visiblePaths);
    QHash<QString, Dpkg::Package> packages;
    // The status file is read only if a package owns at least one of the entries.
    if (!owners.isEmpty())
        packages = Dpkg::readStatus(loc.dpkgDir);
    auto programOf = [](const DesktopEntry* e) {
        // Links are resolved, so two entries that start the same file through different names add
        // one program and not two.
        const QString program = resolveProgram(DesktopEntries::execProgram(e->exec));
        return program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
    };
    // A package with several entries is one row, named after the entry
    // that carries the package's own name when there is one; any of its
    // programs running means it runs.
    QHash<QString, const DesktopEntry*> packageEntry;
    QHash<QString, QStringList> packagePrograms;
    for (const DesktopEntry* e : std::as_const(visible)) {
        const QString owner = owners.value(e->path);
        if (owner.isEmpty())
            continue;
        // The first visible entry holds the place until one whose id equals the package name takes
        // it: for package "foo", "foo.desktop" replaces an earlier "foo-settings.desktop".
        if (!packageEntry.contains(owner) || e->baseId() == owner)
            packageEntry.insert(owner, e);
        if (const QString program = programOf(e); !program.isEmpty() && !packagePrograms[owner].contains(program))
            packagePrograms[owner] << program;
    }

    QSet<QString> bundlesSeen;
    for (const DesktopEntry* e : std::as_const(visible)) {
        const QString program = resolveProgram(DesktopEntries::execProgram(e->exec));
        const QString canonicalProgram = program.isEmpty() ? QString() : QFileInfo(program).canonicalFilePath();
        const QString owner = owners.value(e->path);
        if (!owner.isEmpty()) {
            const auto pkg = packages.constFind(owner);
            // An owner missing from the status map is not counted as installed, for example when
            // only its configuration files remain. Entries other than the chosen one stop here
            // too, which keeps it to one row per package.
            if (pkg == packages.constEnd() || packageEntry.value(owner) != e || isOwnApplication(owner) ||
                isOwnApplication(e->baseId()))
                continue;
            Apps::AppInfo app;
            app.kind = Apps::AppKind::debian;
            app.bundleID = e->baseId();
            app.name = e->baseId();
            applyEntry(app, *e);
            app.packageName = owner;
            app.path = e->path;
            if (!pkg->version.isEmpty())
                app.version = pkg->version;
            // dpkg gives the size in KiB: 2048 becomes 2097152 bytes.
            app.size = pkg->installedSizeKiB * 1024;
            app.isSystemApp = true;
            app.isProtected = pkg->isProtected();
            app.requiresAdminToDelete = true;
            // Holds the programs of all the package's visible entries, so any of them running
            // counts as use; otherwise the date comes from the chosen entry's program alone.
            app.executables = packagePrograms.value(owner);
            app.lastUsedDate = lastUsed(app, canonicalProgram, running);
            apps << app;
            continue;
        }

        // Gets the path before links are resolved, because bundleFor tries both forms itself.
        const QString item = bundleFor(program, loc.appRoots);
        if (item.isEmpty() || bundlesSeen.contains(item) || isOwnApplication(e->baseId()))
            continue;
        // Keeps a second entry for the same item from adding another row, and the AppImage pass
        // below from listing it again.
        bundlesSeen.insert(item);
        Apps::AppInfo app;
        app.bundleID = e->baseId();
        app.name = e->baseId();
        applyEntry(app, *e);
        apps << describeBundle(app, item, canonicalProgram, running);
    }

    // AppImages that no desktop entry names.
    for (const QString& root : loc.appRoots) {
        const QDir dir(root);
        const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& n : names) {
            const QString item = dir.filePath(n);
            const QString id = stripAppImageExtension(n);
            // isAppImage may have to open the file, so it comes after the checks for items already
            // seen and for links.
            if (bundlesSeen.contains(item) || QFileInfo(item).isSymLink() || !isAppImage(item) || isOwnApplication(id))
                continue;
            bundlesSeen.insert(item);
            Apps::AppInfo app;
            app.bundleID = id;
            app.name = id;
            app.iconName = kGenericIcon;
            // The file is both the item and the program it runs, so it is passed twice.
            apps << describeBundle(app, item, item, running);
        }
    }
    return apps;
}

} // namespace InstalledApps

} // namespace kv
