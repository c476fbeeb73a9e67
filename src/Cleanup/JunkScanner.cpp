/*
 * Measures files and folders at the places listed in JunkLocations and hands those above a size
 * threshold to the item callback. Entries found by listing a folder mostly go through offerChild,
 * and folders taken from a table go through offerWholeFolder with their own label and threshold;
 * the downloads and recent files scans take the size straight from lstat. All of them end in
 * emitItem, which drops whatever overlaps an item already listed, so the order of the scanners
 * decides which of two overlapping items wins. The lists behind that decision are never cleared,
 * so one object serves one scan.
 */
#include "Cleanup/JunkScanner.h"

#include "Format/FileKinds.h"
#include "Services/DiskService.h"
#include "Platform/Console.h"
#include "Platform/FileDates.h"
#include "Files/FileWalker.h"
#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Files/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimeZone>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Thresholds are in bytes and compared with a strict "greater than": a child of exactly 100'000
// bytes is not offered, one of 100'001 is.
constexpr qint64 folderChildThreshold = 100'000;
constexpr qint64 downloadThreshold = 1'000'000;
constexpr qint64 downloadAgeSeconds = 7'776'000;   // 90 days
constexpr qint64 browserThreshold = 50'000;
constexpr qint64 updateCacheThreshold = 10'000'000;
constexpr qint64 failedInstallThreshold = 100'000'000;
constexpr qint64 deviceBackupThreshold = 1'000'000'000;

// Does not follow links: a link is described as itself, so a link to a folder never passes S_ISDIR
// and a dangling link still counts as present.
bool lstatPath(const QString& path, struct stat& st)
{
    return ::lstat(Paths::toNative(path).constData(), &st) == 0;
}

// The names of a folder's direct children, sorted so that every scan of the
// same folder lists in the same order. Fails with the system's message.
bool listNames(const QString& folder, bool skipHidden, QStringList& names, QString& error)
{
    const FolderListing listing = FileWalker::list(folder, skipHidden);
    // Only an error that left no entries at all is a failure; a listing that broke off part-way is
    // used as far as it got.
    if (!listing.ok() && listing.entries.empty()) {
        error = listing.errorText();
        return false;
    }
    for (const FolderEntry& e : listing.entries)
        names << e.fileName();
    std::sort(names.begin(), names.end());
    return true;
}

// Cuts to whole milliseconds: 5 s and 1'999'999 ns become 5001 ms. The result is in UTC, like the
// default `now` of the downloads scan.
QDateTime fromTimespec(qint64 sec, qint64 nsec)
{
    return QDateTime::fromMSecsSinceEpoch(sec * 1000 + nsec / 1'000'000, Qt::UTC);
}

// Goes by the file name alone and never opens the file, which keeps large or unreadable files
// cheap. The database is built on the first call and shared by later ones.
QString typeIdentifierFor(const QString& path)
{
    static const QMimeDatabase db;
    return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
}

} // namespace

// The claims are read from m_loc, not from `locations`, which has been moved from by then.
// `cancel` is not owned: it may be null, otherwise it must outlive the scanner.
JunkScanner::JunkScanner(JunkLocations locations, ItemSink onItem, ErrorSink onError,
                         const std::atomic<bool>* cancel)
    : m_loc(std::move(locations)), m_onItem(std::move(onItem)), m_onError(std::move(onError)), m_cancel(cancel)
{
    // A cache folder that a later scanner offers under its own label (and with
    // a threshold no higher than the folder scan's) is left to that scanner,
    // and so is a child of the cache folder that holds one ("mozilla" for
    // "mozilla/firefox"), or the browser would never be listed by its name.
    auto claim = [this](const QString& folder) {
        if (folder.isEmpty())
            return;
        m_claimedByLaterScanners.insert(folder);
        // The holding child is claimed only when the folder exists; claiming it for an absent
        // browser would hide "mozilla" from the folder scan with no later scanner to list it. With
        // caches at "/c" and a folder "/c/mozilla/firefox", `rest` is "mozilla" and "/c/mozilla"
        // is claimed. A folder equal to the caches folder leaves `rest` empty.
        if (!m_loc.caches.isEmpty() && Paths::isSameOrInside(folder, m_loc.caches) && exists(folder)) {
            const QString rest = folder.mid(m_loc.caches.size()).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
            if (!rest.isEmpty())
                m_claimedByLaterScanners.insert(Paths::join(m_loc.caches, rest));
        }
    };
    for (const CacheLocation& d : m_loc.developerCaches)
        claim(d.path);
    for (const CacheLocation& p : m_loc.packageCaches)
        claim(p.path);
    for (const BrowserCacheLocation& b : m_loc.browsers)
        claim(b.folder);
}

// Cancellation is tested inside the scanners, so after a cancel the remaining calls return without
// offering anything.
void JunkScanner::run()
{
    scanDirectory(m_loc.caches, CleanupCategory::cache, AppUtils::ignoredCaches(), false);
    scanFlatpakCaches();
    scanLogs();
    scanTrash();
    scanOldDownloads();
    scanXcodeCache();
    scanBrewCache();
    scanBrowserCaches();
    scanMacOSInstallerJunk();
    scanRecentFiles();
}

void JunkScanner::scanTrash()
{
    for (const QString& trash : m_loc.trashFolders) {
        // The Trash is named after the folder that holds files/ and info/.
        scanDirectory(trash, CleanupCategory::trash, {}, false, QFileInfo(QFileInfo(trash).path()).fileName());
    }
}

// An empty path, which marks a location this system lacks, is never looked up.
bool JunkScanner::exists(const QString& path) const
{
    struct stat st;
    return !path.isEmpty() && lstatPath(path, st);
}

// Tests both directions: a path inside an own folder would lose the application's data directly,
// and a path holding one would take it along.
bool JunkScanner::isOwn(const QString& path) const
{
    return std::any_of(m_loc.ownFolders.begin(), m_loc.ownFolders.end(), [&path](const QString& own) {
        return Paths::isSameOrInside(path, own) || Paths::isSameOrInside(own, path);
    });
}

// Single exit for items, and the first one listed wins. After "/c/a" is listed, a second "/c/a",
// the inner "/c/a/b" and the outer "/c" are all dropped.
void JunkScanner::emitItem(CleanableItem item)
{
    if (isOwn(item.path))
        return;
    // A carved-out folder was left out of the size of the item that holds it.
    const bool carvedOut = m_carvedOut.contains(item.path);
    // The exemption for a carved-out folder covers only lying inside a listed item; it is still
    // dropped when it is listed already or holds something listed.
    for (const QString& listed : m_listed) {
        if (item.path == listed || Paths::isSameOrInside(listed, item.path))
            return;
        if (!carvedOut && Paths::isSameOrInside(item.path, listed))
            return;
    }
    m_listed << item.path;
    item.listed = ListedItem::capture(item.path);
    if (m_onItem)
        m_onItem(item);
}

// A walk stopped by `cancel` may not have seen everything, so callers that build an item test
// cancelled() again before they use the size.
qint64 JunkScanner::calculateDirectorySize(const QString& path, const std::atomic<bool>* cancel)
{
    return FileWalker::logicalSize(path, cancel);
}

int JunkScanner::countItems(const QString& folder)
{
    QStringList names;
    QString error;
    return listNames(folder, false, names, error) ? int(names.size()) : 0;
}

// When the path cannot be read by lstat, for example because it has just vanished, all three
// fields stay unset rather than holding made-up values.
JunkScanner::Metadata JunkScanner::getMetadata(const QString& path)
{
    Metadata m;
    struct stat st;
    if (!lstatPath(path, st))
        return m;
    m.modified = fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    m.created = FileDates::creationDate(path);
    m.typeIdentifier = typeIdentifierFor(path);
    return m;
}

// A missing folder is passed over silently, while one that exists but cannot be listed is reported
// to the console and the error callback. `displayName` changes only the name in that message.
void JunkScanner::scanDirectory(const QString& folder, CleanupCategory category, const QSet<QString>& excludedNames,
                                bool skipHidden, const QString& displayName)
{
    if (cancelled() || !exists(folder))
        return;
    QStringList names;
    QString error;
    if (!listNames(folder, skipHidden, names, error)) {
        Console::line(QStringLiteral("Scan error for ") + folder + QStringLiteral(": ") + error);
        const QString shown = displayName.isEmpty() ? QFileInfo(folder).fileName() : displayName;
        if (m_onError)
            m_onError(QStringLiteral("Access denied: ") + shown + QStringLiteral(". checks permissions."));
        return;
    }
    for (const QString& name : names) {
        if (cancelled())
            return;
        if (excludedNames.contains(name))
            continue;
        const QString child = Paths::join(folder, name);
        // Claims are compared as plain strings, so the claimed paths and the ones joined here must
        // be spelled alike. Other categories ignore claims.
        if (category == CleanupCategory::cache && m_claimedByLaterScanners.contains(child))
            continue;
        offerChild(child, name, category);
    }
}

// True means the child passed the threshold; emitItem may still drop it as an overlap. That suits
// scanLogFolder, since a folder around such a child overlaps the same listed item and would be
// dropped too.
bool JunkScanner::offerChild(const QString& child, const QString& name, CleanupCategory category)
{
    // Not even measured: the application's own cache can be large.
    if (isOwn(child))
        return false;
    const qint64 size = calculateDirectorySize(child, m_cancel);
    // The sidebar counts the Trash by the blocks its items hold: a trashed
    // folder of thousands of small or empty files holds megabytes of them
    // but few bytes, and it is listed (by its bytes) rather than counted
    // there and never offered here.
    const bool offered = size > folderChildThreshold ||
                         (category == CleanupCategory::trash && FileWalker::allocatedSize(child, m_cancel) > folderChildThreshold);
    // Tested after measuring, so a size cut short by a cancel never reaches the list.
    if (!offered || cancelled())
        return false;
    const Metadata meta = getMetadata(child);
    CleanableItem item;
    item.name = name;
    item.path = child;
    item.size = size;
    item.category = category;
    item.isSelected = initiallySelected(category);
    item.creationDate = meta.created;
    item.modificationDate = meta.modified;
    struct stat st;
    // A link to a folder takes the other branch: it is typed by its name and gets no item count.
    if (lstatPath(child, st) && S_ISDIR(st.st_mode)) {
        item.fileType = QStringLiteral("Directory");
        item.itemCount = countItems(child);
    } else {
        item.fileType = meta.typeIdentifier;
    }
    emitItem(std::move(item));
    return true;
}

namespace {

bool isLogFolderName(const QString& name)
{
    // Exact and case-sensitive: "Logs" or "log.old" does not count.
    return name == QLatin1String("log") || name == QLatin1String("logs");
}

// Far deeper than any application nests its logs; bounds a pathological tree.
constexpr int maxLogSearchDepth = 8;

} // namespace

void JunkScanner::scanLogs()
{
    const QString& root = m_loc.logs;
    if (!cancelled() && exists(root)) {
        QStringList names;
        QString error;
        // searchLogs lists the root again but stays silent on failure; this first listing is what
        // lets an unreadable logs location be reported.
        if (listNames(root, true, names, error)) {
            searchLogs(root, 0);
        } else {
            Console::line(QStringLiteral("Scan error for ") + root + QStringLiteral(": ") + error);
            if (m_onError)
                m_onError(QStringLiteral("Access denied: ") + QFileInfo(root).fileName() +
                          QStringLiteral(". checks permissions."));
        }
    }
    // Runs even when the logs location is missing or unreadable, as these files lie outside it.
    for (const QString& file : m_loc.logFiles) {
        struct stat st;
        // A log file proper, not a link to something else.
        if (!cancelled() && lstatPath(file, st) && S_ISREG(st.st_mode))
            offerChild(file, QFileInfo(file).fileName(), CleanupCategory::logs);
    }
}

void JunkScanner::scanLogFolder(const QString& folder)
{
    QStringList names;
    QString error;
    if (!listNames(folder, true, names, error))
        return;
    bool anyOffered = false;
    for (const QString& name : names) {
        if (cancelled())
            return;
        // offerChild must stand left of the `||`: the other way round, the first offered entry
        // would short-circuit the rest and they would never be measured.
        anyOffered = offerChild(Paths::join(folder, name), name, CleanupCategory::logs) || anyOffered;
    }
    // Once an entry is listed, emitItem would reject the folder holding it, so measuring it is
    // pointless. Otherwise three logs of 40'000 bytes, each too small alone, make one item of
    // 120'000, named like "app/logs".
    if (anyOffered || cancelled())
        return;
    // Many small logs add up: the folder is offered as one item.
    offerChild(folder, QDir(m_loc.logs).relativeFilePath(folder), CleanupCategory::logs);
}

// The root is depth 0, so folders down to depth 8 are listed and deeper ones ignored.
void JunkScanner::searchLogs(const QString& folder, int depth)
{
    QStringList names;
    QString error;
    // Folders that are not log folders are only searched: one that cannot be
    // read holds nothing we could offer, so it is passed over quietly.
    if (depth > maxLogSearchDepth || !listNames(folder, true, names, error))
        return;
    for (const QString& name : names) {
        if (cancelled())
            return;
        const QString child = Paths::join(folder, name);
        struct stat st;
        if (!lstatPath(child, st))
            continue;
        // Since lstat does not follow links, a linked folder is not a directory here and the
        // search cannot run in circles through it.
        const bool isDir = S_ISDIR(st.st_mode);
        // The order of the tests matters: a folder named "logs" is opened and its entries offered
        // one by one, a folder named "x.log" is offered whole, and only the remaining folders are
        // searched further.
        if (isDir && isLogFolderName(name))
            scanLogFolder(child);
        else if (isLogFolderName(name) || name.endsWith(QLatin1String(".log")))
            offerChild(child, name, CleanupCategory::logs);
        else if (isDir)
            searchLogs(child, depth + 1);
    }
}

// Builds its item here instead of calling offerChild because it needs the location's label and the
// system junk category; the size limit is the same.
void JunkScanner::scanRecentFiles()
{
    const LabelledLocation& recent = m_loc.recentFiles;
    struct stat st;
    // Only the file itself: a link could lead anywhere.
    if (cancelled() || recent.path.isEmpty() || !lstatPath(recent.path, st) || !S_ISREG(st.st_mode) ||
        st.st_size <= folderChildThreshold)
        return;
    const Metadata meta = getMetadata(recent.path);
    CleanableItem item;
    item.name = recent.label;
    item.path = recent.path;
    item.size = st.st_size;
    item.category = CleanupCategory::systemJunk;
    item.isSelected = initiallySelected(item.category);
    item.creationDate = meta.created;
    item.modificationDate = meta.modified;
    item.fileType = meta.typeIdentifier;
    emitItem(std::move(item));
}

void JunkScanner::scanOldDownloads(const QDateTime& now)
{
    // Age goes by modification time: a file changed exactly 90 days before `now` is kept, one
    // changed a millisecond earlier is a candidate.
    const QDateTime cutoff = now.addSecs(-downloadAgeSeconds);
    QStringList names;
    QString error;
    if (cancelled() || m_loc.downloads.isEmpty() || !listNames(m_loc.downloads, false, names, error))
        return;
    for (const QString& name : names) {
        if (cancelled())
            return;
        // Lowered first because the table is lower case; "A.TAR.GZ" is looked up as "gz".
        if (protectedDownloadExtensions().contains(pathExtension(name).toLower()))
            continue;
        const QString path = Paths::join(m_loc.downloads, name);
        struct stat st;
        if (!lstatPath(path, st))
            continue;
        const QDateTime modified = fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
        if (!(modified < cutoff))
            continue;
        // Folders, packages and links have no file size of their own.
        if (!S_ISREG(st.st_mode) || st.st_size <= downloadThreshold)
            continue;
        CleanableItem item;
        item.name = name;
        item.path = path;
        item.size = st.st_size;
        item.category = CleanupCategory::downloads;
        item.isSelected = initiallySelected(item.category);
        item.creationDate = FileDates::creationDate(path);
        item.modificationDate = modified;
        item.fileType = typeIdentifierFor(path);
        emitItem(std::move(item));
    }
}

// Offers `path` as one item when its size exceeds `threshold`. A threshold of 0 still leaves out
// folders without any bytes.
void JunkScanner::offerWholeFolder(const QString& path, const QString& name, CleanupCategory category,
                                   qint64 threshold, const std::optional<QString>& fileType, bool withMetadata,
                                   bool withCount, const QString& carveOut)
{
    if (cancelled() || path.isEmpty() || !exists(path))
        return;
    qint64 size = calculateDirectorySize(path, m_cancel);
    // The inequality is needed because isSameOrInside also accepts equal paths, and carving a
    // folder out of itself would leave size 0.
    const bool carving = !carveOut.isEmpty() && carveOut != path && Paths::isSameOrInside(carveOut, path) &&
                         exists(carveOut);
    if (carving)
        size -= calculateDirectorySize(carveOut, m_cancel);
    // Compared after the carve-out: an update cache of 150 MB with 120 MB of partial downloads
    // counts as 30 MB, above its 10 MB limit, and the 120 MB then pass the failed installs' own
    // limit of 100 MB.
    if (size <= threshold || cancelled())
        return;
    CleanableItem item;
    item.name = name;
    item.path = path;
    item.size = size;
    item.category = category;
    item.isSelected = initiallySelected(category);
    if (withMetadata) {
        const Metadata meta = getMetadata(path);
        item.creationDate = meta.created;
        item.modificationDate = meta.modified;
    }
    item.fileType = fileType;
    // The carved-out folder is one of the counted entries only when it lies directly in `path`;
    // deeper down it does not change the count.
    if (withCount)
        item.itemCount = countItems(path) - (carving && QFileInfo(carveOut).path() == path ? 1 : 0);
    // Must precede the later offer of the carved-out folder, or emitItem would reject it as lying
    // inside this item. When this item stays below its threshold nothing is recorded, and no
    // exemption from it is needed.
    if (carving)
        m_carvedOut.insert(carveOut);
    emitItem(std::move(item));
}

void JunkScanner::scanFlatpakCaches()
{
    QStringList ids;
    QString error;
    // Quietly skipped when missing or unreadable: only the three folders of
    // the folder scan report errors.
    if (cancelled() || m_loc.flatpakApps.isEmpty() || !listNames(m_loc.flatpakApps, true, ids, error))
        return;
    for (const QString& id : ids) {
        if (cancelled())
            return;
        const QString appFolder = Paths::join(m_loc.flatpakApps, id);
        const QString cache = Paths::join(appFolder, QStringLiteral("cache"));
        struct stat st;
        // Links could lead out of the application's own folder.
        if (!lstatPath(appFolder, st) || !S_ISDIR(st.st_mode) || !lstatPath(cache, st) || !S_ISDIR(st.st_mode))
            continue;
        // Every such folder is called "cache", so the application id serves as the name.
        offerChild(cache, id, CleanupCategory::cache);
    }
}

void JunkScanner::scanXcodeCache()
{
    for (const CacheLocation& d : m_loc.developerCaches)
        offerWholeFolder(d.path, d.label, d.category, 0, QStringLiteral("Directory"), true, true);
}

void JunkScanner::scanBrewCache()
{
    for (const CacheLocation& p : m_loc.packageCaches)
        offerWholeFolder(p.path, p.label, p.category, 0, QStringLiteral("Directory"), true, true);
}

// The limit of 50'000 bytes is below the folder scan's: a browser cache of 70'000 is listed here,
// though the folder scan would have skipped it.
void JunkScanner::scanBrowserCaches()
{
    for (const BrowserCacheLocation& b : m_loc.browsers)
        if (!b.folder.isEmpty())
            offerWholeFolder(b.folder, b.label, CleanupCategory::browserCache, browserThreshold,
                             QStringLiteral("Browser Cache"), true, true);
}

void JunkScanner::scanMacOSInstallerJunk()
{
    QStringList names;
    QString error;
    if (!cancelled() && !m_loc.applications.isEmpty() && listNames(m_loc.applications, false, names, error)) {
        for (const QString& name : names) {
            if (name.startsWith(QLatin1String("Install macOS")) && pathExtension(name) == QLatin1String("app"))
                offerWholeFolder(Paths::join(m_loc.applications, name), name, CleanupCategory::systemJunk, 0,
                                 QStringLiteral("macOS Installer"), true, false);
        }
    }
    // APT keeps its partial downloads inside its package cache: they are the
    // failed installs' own item, not part of the update cache's.
    for (const LabelledLocation& u : m_loc.updateCaches)
        offerWholeFolder(u.path, u.label, CleanupCategory::systemJunk, updateCacheThreshold,
                         QStringLiteral("System Cache"), true, true, m_loc.failedInstall.path);
    // Has to come after the update caches: listed first, the partial downloads would make emitItem
    // drop the update cache that holds them.
    offerWholeFolder(m_loc.failedInstall.path, m_loc.failedInstall.label, CleanupCategory::systemJunk,
                     failedInstallThreshold, QStringLiteral("Install Residue"), false, false);
    offerWholeFolder(m_loc.deviceBackups, QStringLiteral("Local Mobile Backups"), CleanupCategory::systemJunk,
                     deviceBackupThreshold, QStringLiteral("Local Device Backups"), true, true);
}

} // namespace kv
