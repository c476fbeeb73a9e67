/*
 * Keeps the home volume's disk figures up to date and lists the mounted volumes. A fetch takes the
 * next sequence number, measures in the background (or answers from demo data at once) and hands
 * its result to publish, which drops one older than the figures already taken. Usage posts and
 * Trash changes share one timer; its timeout either fetches or, while a measurement runs, leaves a
 * flag that publish acts on once none is running. Each real measurement also brings back the Trash
 * folders to watch next.
 */
#include "Services/DiskService.h"

#include "Demo/DemoDataService.h"
#include "Platform/SysError.h"
#include "Platform/Background.h"
#include "Platform/Console.h"
#include "Files/FileWalker.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstring>

namespace kv {

namespace AppUtils {

const QSet<QString>& ignoredCaches()
{
    // Built on first use and shared from then on; C++ makes that first use thread-safe, which
    // matters because cacheSize runs in the background measurement.
    static const QSet<QString> names = {
        QStringLiteral("com.apple.parsecd"),  QStringLiteral("GeoServices"),
        QStringLiteral("CloudKit"),           QStringLiteral("com.apple.helpd"),
        QStringLiteral("Knowledge"),          QStringLiteral("com.apple.signin"),
        QStringLiteral("com.apple.containermanagerd"), QStringLiteral("com.apple.nbagent"),
        QStringLiteral("com.apple.triald"),
    };
    return names;
}

qint64 directorySize(const QString& path) { return FileWalker::logicalSize(path); }

} // namespace AppUtils

DiskService::DiskService(QObject* parent) : QObject(parent)
{
    QPointer<DiskService> self(this);
    NotificationCenter::defaultCenter().addObserver(Notifications::demoModeChanged, this, [self](const QVariant&) {
        if (!self)
            return;
        // Real data again: the demo's figures go at once, not when the
        // measurement lands; until then the screens show them as unknown.
        if (self->m_infoIsDemo && !DemoDataService::isDemoMode()) {
            self->m_infoIsDemo = false;
            self->m_diskInfo.reset();
            emit self->diskInfoChanged();
        }
        self->fetchDiskInfo();
    });
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DiskService::refreshAfterChange);
    NotificationCenter::defaultCenter().addObserver(Notifications::diskUsageChanged, this, [this](const QVariant&) {
        // A burst of posts (a clean of many items) gathers into one refresh.
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start(refreshCoalesceMs);
    });
    // Told by the kernel, so an idle window costs nothing; a burst of changes
    // (emptying a full Trash) gathers into one refresh like the posts above.
    connect(&m_trashWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A running timer is left alone, not restarted: the refresh comes refreshCoalesceMs after
        // the first change, however long the burst goes on.
        if (!m_refreshTimer.isActive())
            m_refreshTimer.start(refreshCoalesceMs);
    });
}

QStringList DiskService::trashWatchFolders()
{
    QStringList out;
    for (const QString& files : Trash::filesFolders()) {
        out << files;
        const QString info = Paths::join(QFileInfo(files).path(), QStringLiteral("info"));
        if (QFileInfo(info).isDir())
            out << info;
    }
    if (!QFileInfo(Paths::homeTrashFiles()).isDir()) {
        // The first item trashed makes the Trash: watch the nearest folder
        // that is there, and the Trash's own folders once they are.
        for (QString up = QFileInfo(Paths::homeTrashFiles()).path(); !up.isEmpty();
             up = QFileInfo(up).path()) {
            if (QFileInfo(up).isDir()) {
                out << up;
                break;
            }
            // The root is its own parent, so the climb ends here rather than looping for ever.
            if (up == QFileInfo(up).path())
                break;
        }
    }
    return out;
}

void DiskService::watchTrash(const QStringList& folders)
{
    // Only the differences are applied, so a folder that stays keeps its watch unbroken. The
    // watcher itself drops a folder that is deleted, so one made again counts as added here.
    const QStringList watched = m_trashWatcher.directories();
    QStringList gone;
    for (const QString& w : watched)
        if (!folders.contains(w))
            gone << w;
    if (!gone.isEmpty())
        m_trashWatcher.removePaths(gone);
    QStringList added;
    for (const QString& f : folders)
        if (!watched.contains(f))
            added << f;
    if (!added.isEmpty())
        m_trashWatcher.addPaths(added);
}

void DiskService::refreshAfterChange()
{
    // A measurement that began before the change may already have read the
    // old Trash: measure once more when it ends.
    if (m_running > 0)
        m_refreshAgain = true;
    else
        fetchDiskInfo();
}

DiskInfo DiskService::demoDiskInfo()
{
    const DemoProfile p = DemoDataService::shared().profile();
    DiskInfo info;
    info.totalSpace = p.internalDrive.totalSpace;
    info.usedSpace = p.internalDrive.usedSpace;
    info.freeSpace = info.totalSpace - info.usedSpace;
    for (const DemoFile& f : p.rootFileSystem) {
        if (f.path.contains(QLatin1String(".Trash")))
            info.trashSize += f.size;
        if (f.path.contains(QLatin1String("Caches")))
            info.cacheSize += f.size;
    }
    return info;
}

std::optional<DiskInfo> DiskService::measureHomeVolume()
{
    const std::optional<Volumes::Space> space = Volumes::spaceOf(Paths::home());
    // Without the space figures the Trash and caches are not measured either, and the empty result
    // makes publish keep the figures it has.
    if (!space) {
        Console::line(QStringLiteral("Error fetching disk info: ") + sysError(errno));
        return std::nullopt;
    }
    DiskInfo info;
    info.totalSpace = space->total;
    info.usedSpace = space->used;
    info.freeSpace = space->available;
    info.trashSize = trashSizeOfHome();
    info.cacheSize = cacheSize(Paths::userCaches());
    return info;
}

qint64 DiskService::trashSizeOfHome() { return Trash::size(); }

// Measures the direct entries of the folder, hidden ones too, except the ignored names. Entries of
// 100,000 bytes or less are left out one by one: sizes of 60,000, 60,000 and 250,000 give 250,000,
// not 370,000. A folder that is not there gives 0.
qint64 DiskService::cacheSize(const QString& cachesFolder)
{
    QDir dir(cachesFolder);
    if (!dir.exists())
        return 0;
    qint64 total = 0;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (AppUtils::ignoredCaches().contains(name))
            continue;
        const qint64 size = AppUtils::directorySize(dir.filePath(name));
        if (size > 100'000)
            total += size;
    }
    return total;
}

void DiskService::fetchDiskInfo()
{
    setLoading(true);
    // Numbered at the start, not the end, so publish can tell which of two overlapping results is
    // newer. Demo answers take a number too: with measurement 3 running and demo answer 4
    // published, 3 is dropped when it lands.
    const quint64 sequence = ++m_started;
    if (DemoDataService::isDemoMode()) {
        publish(demoDiskInfo(), sequence, true);
        return;
    }
    ++m_running;
    // The Trash folders are found beside the measurement: a Trash on a
    // drive mounted since is watched from then on.
    runInBackground(this, [] { return std::pair(measureHomeVolume(), trashWatchFolders()); },
                    [this, sequence](const std::pair<std::optional<DiskInfo>, QStringList>& result) {
                        // Counted down before publish, which starts a postponed refresh only when
                        // it finds none running.
                        --m_running;
                        watchTrash(result.second);
                        publish(result.first, sequence, false);
                    });
}

// Ends every fetch, failed ones included. A failure leaves m_published as it was, so an older
// measurement still running can yet supply figures: if 4 fails and 3 lands later, 3 is taken as
// long as nothing newer than 2 was published.
void DiskService::publish(const std::optional<DiskInfo>& info, quint64 sequence, bool demo)
{
    // Overlapping measurements can finish out of order: an older one never
    // replaces the figures of a newer one.
    if (info && sequence > m_published) {
        m_published = sequence;
        m_infoIsDemo = demo;
        if (info != m_diskInfo) {
            m_diskInfo = info;
            emit diskInfoChanged();
        }
    }
    setLoading(false);
    emit fetchFinished();
    if (m_refreshAgain && m_running == 0) {
        // Cleared before the fetch: in demo mode fetchDiskInfo calls publish again before it
        // returns, and a flag still set would make the two call each other without end.
        m_refreshAgain = false;
        fetchDiskInfo();
    }
}

void DiskService::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    emit isLoadingChanged();
}

QList<VolumeInfo> DiskService::fetchMountedVolumes()
{
    const QString bootName = Volumes::startupDiskName();
    QList<VolumeInfo> out;
    VolumeInfo boot;
    boot.name = bootName;
    boot.url = QStringLiteral("/");
    boot.isInternal = true;
    boot.icon = QStringLiteral("internaldrive.fill");
    out << boot;
    for (const MountedVolume& v : Volumes::externalDrives()) {
        if (v.name == bootName)
            continue;
        VolumeInfo info;
        // A drive without a name goes by the last part of its mount point: "/mnt/backup" gives
        // "backup".
        info.name = v.name.isEmpty() ? QDir(v.mountPoint).dirName() : v.name;
        info.url = v.mountPoint;
        info.isInternal = v.isInternal();
        info.icon = info.isInternal ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive.fill");
        out << info;
    }
    return out;
}

// The records are made anew on each call, and their random ids with them, so an id does not match
// the one the same volume had in an earlier list; the url is what to compare.
QVariantList DiskService::mountedVolumes() const
{
    QVariantList list;
    for (const VolumeInfo& v : fetchMountedVolumes()) {
        list << QVariantMap{{QStringLiteral("id"), v.id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral("name"), v.name},
                            {QStringLiteral("url"), v.url},
                            {QStringLiteral("isInternal"), v.isInternal},
                            {QStringLiteral("icon"), v.icon}};
    }
    return list;
}

} // namespace kv
