/*
 * Finds what an application leaves in the user's folders by comparing the names of their direct
 * entries with the application's identifiers and names. folders() supplies the places and their
 * categories, identifiersOf() and namesOf() supply the strings, and find() takes each entry
 * through the shared names, the folder's pick and then match(). The kind of match is kept with
 * each result, because startsSelected() leaves the weaker matches by name unchecked.
 */
#include "Apps/Leftovers.h"

#include "Apps/InstalledApps.h"

#include "Files/FileWalker.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv::Leftovers {

namespace {

// Entries that several programs (or the desktop itself) share.
const QSet<QString>& sharedEntries()
{
    // find() skips these before any matching. match() ignores case, so an application named
    // "Icons" would otherwise claim the "icons" folder. This lookup itself is case-sensitive.
    static const QSet<QString> names = {
        QStringLiteral("Trash"),          QStringLiteral("applications"),    QStringLiteral("icons"),
        QStringLiteral("mime"),           QStringLiteral("fonts"),           QStringLiteral("flatpak"),
        QStringLiteral("keyrings"),       QStringLiteral("systemd"),         QStringLiteral("autostart"),
        QStringLiteral("Kestrelvault"),   QStringLiteral("user-dirs.dirs"),  QStringLiteral("user-dirs.locale"),
        QStringLiteral("mimeapps.list"),  QStringLiteral("recently-used.xbel"),
    };
    return names;
}

bool picks(Folder::Pick pick, const QFileInfo& fi)
{
    // A symbolic link to a folder counts as a file, so in the configuration folder it is listed
    // under Preferences.
    const bool isFolder = fi.isDir() && !fi.isSymLink();
    const bool isLog = fi.fileName().endsWith(QLatin1String(".log"), Qt::CaseInsensitive);
    switch (pick) {
    case Folder::Pick::all: return true;
    case Folder::Pick::foldersOnly: return isFolder;
    case Folder::Pick::filesOnly: return !isFolder;
    case Folder::Pick::logsOnly: return isLog;
    case Folder::Pick::exceptLogs: return !isLog;
    }
    return false;
}

} // namespace

QList<Folder> folders()
{
    const QString data = Paths::dataHome();
    const QString config = Paths::configHome();
    const QString state = Paths::stateHome();
    using P = Folder::Pick;
    // The configuration and state folders each appear twice with opposite picks, so an entry fits
    // one of the two: a folder "org.example.App" is Application Support, a file
    // "org.example.App.conf" is Preferences. Keep such pairs complementary when changing them.
    return {
        {data, QStringLiteral("Application Support"), P::all},
        {config, QStringLiteral("Application Support"), P::foldersOnly},
        {Paths::cacheHome(), QStringLiteral("Caches"), P::all},
        {config, QStringLiteral("Preferences"), P::filesOnly},
        {state, QStringLiteral("Logs"), P::logsOnly},
        {state, QStringLiteral("Saved Application State"), P::exceptLogs},
        {Paths::join(Paths::home(), QStringLiteral(".var/app")), QStringLiteral("Containers"), P::all},
        {Paths::join(config, QStringLiteral("autostart")), QStringLiteral("LaunchAgents"), P::all},
        {Paths::join(config, QStringLiteral("systemd/user")), QStringLiteral("LaunchAgents"), P::all},
        {Paths::join(data, QStringLiteral("applications")), QStringLiteral("Desktop Entries"), P::all},
    };
}

Match match(const QString& entryName, const QStringList& identifiers, const QStringList& names)
{
    for (const QString& id : identifiers) {
        // An empty identifier would reduce the prefix below to a lone dot, and a single character
        // says too little.
        if (id.size() < 2)
            continue;
        // For "org.example.App", the entry "org.example.App.desktop" matches, "org.example.Apple"
        // fails for lack of the dot, and "org.example.App." fails because something must follow
        // the dot.
        if (entryName.compare(id, Qt::CaseInsensitive) == 0 ||
            (entryName.size() > id.size() + 1 && entryName.startsWith(id + QLatin1Char('.'), Qt::CaseInsensitive)))
            return Match::identifier;
    }
    // Names are tried after all identifiers, so an entry that fits both is reported as the
    // stronger identifier match.
    for (const QString& n : names)
        if (n.size() >= 4 && entryName.compare(n, Qt::CaseInsensitive) == 0)
            return Match::name;
    return Match::none;
}

QStringList identifiersOf(const Apps::AppInfo& app)
{
    QStringList ids{app.bundleID};
    if (!app.packageName.isEmpty() && !ids.contains(app.packageName))
        ids << app.packageName;
    return ids;
}

QStringList namesOf(const Apps::AppInfo& app)
{
    QStringList names{app.name};
    // An AppImage is named after its file, version and architecture and all
    // ("SketchPad-x86_64"); what it leaves is named after the application.
    if (app.kind == Apps::AppKind::bundle) {
        const QString fileName = QFileInfo(app.path).fileName();
        // The extension's nine characters go first, so that withoutVersion() sees the version and
        // architecture at the end: "SketchPad-x86_64.AppImage" is passed on as "SketchPad-x86_64".
        const QString file = fileName.endsWith(QLatin1String(".appimage"), Qt::CaseInsensitive) ? fileName.chopped(9)
                                                                                                : fileName;
        for (const QString& n : {InstalledApps::withoutVersion(app.name), InstalledApps::withoutVersion(file)})
            if (!n.trimmed().isEmpty() && !names.contains(n, Qt::CaseInsensitive))
                names << n.trimmed();
    }
    return names;
}

QList<Apps::AssociatedFile> find(const Apps::AppInfo& app, const QList<Folder>& searched,
                                 const std::atomic<bool>* cancel)
{
    const QStringList ids = identifiersOf(app);
    const QStringList names = namesOf(app);
    QList<Apps::AssociatedFile> out;
    QSet<QString> seen;
    const QString home = QDir::cleanPath(Paths::home());
    for (const Folder& folder : searched) {
        // An XDG folder set to the home folder itself would offer the
        // user's own files.
        if (QDir::cleanPath(folder.path) == home)
            continue;
        const QDir dir(folder.path);
        // Dot entries are left out because QDir::Hidden is not given; QDir::System adds broken
        // links and special files. A missing folder gives an empty list.
        const QFileInfoList entries =
            dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& fi : entries) {
            // A cancelled search returns what it has found so far, so the caller must not take the
            // list as complete.
            if (cancel && cancel->load())
                return out;
            const QString name = fi.fileName();
            if (sharedEntries().contains(name) || !picks(folder.pick, fi))
                continue;
            const Match m = match(name, ids, names);
            if (m == Match::none)
                continue;
            const QString path = fi.absoluteFilePath();
            // Two XDG variables can point to the same folder. The first searched folder that
            // accepts the entry decides its category, and its size is counted once.
            if (seen.contains(path))
                continue;
            seen.insert(path);
            Apps::AssociatedFile f;
            f.path = path;
            f.size = FileWalker::allocatedSize(path, cancel);
            f.category = folder.category;
            f.matchedByName = m == Match::name;
            f.isFolder = fi.isDir() && !fi.isSymLink();
            // Records which item was listed, so that a removal can refuse a different one found
            // later at the same path.
            f.listed = ListedItem::capture(path);
            out << f;
        }
    }
    return out;
}

bool startsSelected(const Apps::AssociatedFile& file)
{
    return !file.matchedByName && !Apps::isUserDataCategory(file.category);
}

} // namespace kv::Leftovers
