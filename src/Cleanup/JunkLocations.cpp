#include "Cleanup/JunkLocations.h"

#include "Files/Trash.h"
#include "Format/FileKinds.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace kv {

namespace {
constexpr const char* aptGetPath = "/usr/bin/apt-get";
} // namespace

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

const QStringList& protectedDownloadExtensions()
{
    static const QStringList list = FileKinds::extensions(FileKinds::KeptDownload);
    return list;
}

const QList<BrowserCacheLocation>& browserCacheTable()
{
    // Where each browser keeps its cache below the user's cache folder on
    // Linux; browsers that do not exist here have no folder.
    static const QList<BrowserCacheLocation> table = {
        {QStringLiteral("Google Chrome Cache"), QStringLiteral("google-chrome")},
        {QStringLiteral("Google Chrome Code Cache"), QStringLiteral("google-chrome/Default/Cache/Cache_Data")},
        {QStringLiteral("Safari Cache"), {}},
        {QStringLiteral("Firefox Cache"), QStringLiteral("mozilla/firefox")},
        {QStringLiteral("Brave Browser Cache"), QStringLiteral("BraveSoftware/Brave-Browser")},
        {QStringLiteral("Microsoft Edge Cache"), QStringLiteral("microsoft-edge")},
        {QStringLiteral("Arc Browser Cache"), {}},
        {QStringLiteral("Opera Cache"), QStringLiteral("opera")},
        {QStringLiteral("Vivaldi Cache"), QStringLiteral("vivaldi")},
        {QStringLiteral("Orion Cache"), {}},
        {QStringLiteral("Chromium Cache"), QStringLiteral("chromium")},
        {QStringLiteral("Chrome Canary Cache"), {}},
        {QStringLiteral("Chrome Canary Cache (SxS)"), {}},
        {QStringLiteral("DuckDuckGo Cache"), {}},
    };
    return table;
}

QList<CacheLocation> developerCacheTable(const QString& home, const QString& cacheRoot)
{
    // What the build tools download or build again on their own when it is
    // gone (the registry's sources are unpacked copies of its downloads);
    // their settings, installed programs and the projects stay untouched.
    const auto inHome = [&home](const char* rel) { return Paths::join(home, QString::fromLatin1(rel)); };
    return {
        {QStringLiteral("npm Cache"), inHome(".npm/_cacache"), CleanupCategory::npmCache},
        {QStringLiteral("Cargo Registry Cache"), inHome(".cargo/registry/cache"), CleanupCategory::cargoCache},
        {QStringLiteral("Cargo Registry Sources"), inHome(".cargo/registry/src"), CleanupCategory::cargoCache},
        {QStringLiteral("Cargo Registry Index"), inHome(".cargo/registry/index"), CleanupCategory::cargoCache},
        {QStringLiteral("Gradle Caches"), inHome(".gradle/caches"), CleanupCategory::gradleCache},
        {QStringLiteral("Gradle Wrapper Distributions"), inHome(".gradle/wrapper/dists"), CleanupCategory::gradleCache},
        {QStringLiteral("Go Build Cache"), Paths::join(cacheRoot, QStringLiteral("go-build")), CleanupCategory::goCache},
        // Only the module downloads: the unpacked modules beside them are
        // kept read-only by Go and removed with its own command.
        {QStringLiteral("Go Module Cache"), inHome("go/pkg/mod/cache"), CleanupCategory::goCache},
    };
}

QList<CacheLocation> packageCacheTable(const QString& home, const QString& cacheRoot)
{
    Q_UNUSED(home);
    // Downloaded packages of package managers that install into the user's
    // own folders (Homebrew on Linux, pip).
    return {
        {QStringLiteral("Homebrew Cache"), Paths::join(cacheRoot, QStringLiteral("Homebrew")), CleanupCategory::brewCache},
        {QStringLiteral("pip Cache"), Paths::join(cacheRoot, QStringLiteral("pip")), CleanupCategory::pipCache},
    };
}

void JunkLocations::useAptCache(const QString& archives)
{
    const QString partial = Paths::join(archives, QStringLiteral("partial"));
    updateCaches = {{QStringLiteral("Software Update Cache"), archives}};
    failedInstall = {QStringLiteral("Failed Install Files"), partial};
    cleanedByAdministrator = {archives, partial};
}

JunkLocations JunkLocations::current()
{
    JunkLocations l;
    const QString home = Paths::home();
    // A user folder set to the home folder itself (xdg-user-dirs does that
    // when the folder was removed) is not a junk location: every file of the
    // home folder would be offered as a download or a cache.
    auto unlessHome = [&home](const QString& folder) {
        return QDir::cleanPath(folder) == QDir::cleanPath(home) ? QString() : folder;
    };
    l.caches = unlessHome(Paths::userCaches());
    l.flatpakApps = Paths::join(home, QStringLiteral(".var/app"));
    l.logs = unlessHome(Paths::userLogs());
    // The X session's own log, which display managers leave in the home folder.
    l.logFiles = {Paths::join(home, QStringLiteral(".xsession-errors")),
                  Paths::join(home, QStringLiteral(".xsession-errors.old"))};
    l.recentFiles = {QStringLiteral("Recently Used Files List"),
                     Paths::join(Paths::dataHome(), QStringLiteral("recently-used.xbel"))};
    l.trashFolders = Trash::filesFolders();
    l.ownFolders = PrivateFiles::ownFolders();
    l.downloads = unlessHome(Paths::downloads());
    const QString cacheRoot = Paths::userCaches();
    l.developerCaches = developerCacheTable(home, cacheRoot);
    l.packageCaches = packageCacheTable(home, cacheRoot);
    for (const BrowserCacheLocation& row : browserCacheTable())
        l.browsers.append({row.label, row.folder.isEmpty() ? QString() : Paths::join(cacheRoot, row.folder)});
    // APT's cache is offered only where APT itself can empty it.
    if (::access(aptGetPath, X_OK) == 0)
        l.useAptCache(QStringLiteral("/var/cache/apt/archives"));
    return l;
}

} // namespace kv
