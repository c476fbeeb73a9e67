#pragma once

#include "Cleanup/CleanupModel.h"
#include "Cleanup/JunkScanner.h"
#include "Demo/DemoProfile.h"
#include "Platform/Background.h"

#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

class DiskService;
class SessionStatsService;

// Owns the list of junk found on this computer: starts scans (the real junk
// scanners, or the persona's candidates while demo data is shown), publishes
// the list and the scan flags on the main thread, and moves chosen items to
// the Trash. Owned by the root view; rescans whenever the demo switch changes.
class CleanupService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY hasScannedChanged)
    // Empty while there is no error.
    Q_PROPERTY(QString scanError READ scanError NOTIFY scanErrorChanged)
    Q_PROPERTY(bool scanErrorIsPermission READ scanErrorIsPermission NOTIFY scanErrorChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(int systemJunkCount READ systemJunkCount NOTIFY itemsChanged)
    Q_PROPERTY(int largeFilesCount READ largeFilesCount NOTIFY itemsChanged)
    Q_PROPERTY(int downloadsCount READ downloadsCount NOTIFY itemsChanged)
    // True while items handed to deleteItems are still being removed.
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY deletingChanged)
    // Of the items being removed since the worker last stood idle: how many
    // are done, and how many in all.
    Q_PROPERTY(int deletedCount READ deletedCount NOTIFY deletingChanged)
    Q_PROPERTY(int deleteTotal READ deleteTotal NOTIFY deletingChanged)
    // The disk figures (the Trash, the caches) that the dashboard shows.
    Q_PROPERTY(kv::DiskService* diskService READ diskService WRITE setDiskService NOTIFY diskServiceChanged)
    // The Trash or the caches have changed since the list was made: the
    // dashboard already shows newer figures than the list.
    Q_PROPERTY(bool isOutdated READ isOutdated NOTIFY isOutdatedChanged)
public:
    // The services a cleanup counts into, none of them owned.
    struct Services {
        SessionStatsService* stats = nullptr;
        // The process-wide instances, as the window's service uses them.
        static Services shared();
    };
    explicit CleanupService(QObject* parent = nullptr);
    CleanupService(const Services& services, QObject* parent);
    ~CleanupService() override;

    const QList<CleanableItem>& cleanableItems() const { return m_items; }
    bool isScanning() const { return m_isScanning; }
    bool hasScanned() const { return m_hasScanned; }
    QString scanError() const { return m_scanError.value_or(QString()); }
    std::optional<QString> scanErrorValue() const { return m_scanError; }
    bool scanErrorIsPermission() const { return m_scanError && isPermissionError(*m_scanError); }
    int itemCount() const { return int(m_items.size()); }

    // Starts a scan and returns at once. A scan still running is cancelled
    // and whatever it would still deliver is dropped.
    Q_INVOKABLE void scanForCleanableItems();

    DiskService* diskService() const;
    void setDiskService(DiskService* disk);
    bool isOutdated() const { return m_outdated; }
    // Scans again when the list is outdated (the screen is being shown).
    Q_INVOKABLE void refreshIfOutdated();

    // Removes the given items one after another on this service's worker
    // and returns at once (a Trash item of many files, or a folder the Trash
    // must copy from another drive, takes minutes): items that already lie in
    // the Trash are deleted for good (with their Trash record), every other
    // item is moved to the Trash. As each one lands, on this thread, a
    // success is counted in the session statistics and leaves the list; a
    // failure goes to `failed`, or without one prints a line, and stays.
    // Items already on their way are not taken twice. Once the last item of
    // the worker lands, a removal tells the disk figures to refresh.
    // Items only the administrator can empty (APT's package cache) are not
    // moved: they go through cleanWithAdministrator.
    // The persona's candidates, listed while demo data is shown, name no
    // file of this computer: they leave the list and their bytes leave the
    // demo disk at once, and nothing on disk is touched or counted.
    using DeleteFailed = std::function<void(const CleanableItem& item, const QString& error)>;
    void deleteItems(const QList<CleanableItem>& items, DeleteFailed failed = {});
    bool isDeleting() const { return !m_deleting.isEmpty(); }
    int deletedCount() const { return m_deletedCount; }
    int deleteTotal() const { return m_deleteTotal; }
    // Whether the item was handed to deleteItems and has not landed yet.
    bool isBeingDeleted(const QUuid& id) const { return m_deleting.contains(id); }
    // Whether the list holds the persona's candidates rather than found items.
    bool listsDemoItems() const { return m_listIsDemo; }

    // True for an item that only the administrator's "apt-get clean" empties.
    bool needsAdministrator(const CleanableItem& item) const;
    // Runs "apt-get clean" as administrator off the main thread. On success
    // every listed item it emptied leaves the list and is counted in the
    // session statistics; `done` then gets an empty text, else the failure's.
    void cleanWithAdministrator(std::function<void(const QString& error)> done = {});
    bool isCleaningWithAdministrator() const { return m_administratorCleanRunning; }
    // Tests put a fake in place of the administrator's command.
    std::function<QString()> administratorClean;

    // What the Smart Scan summary counts.
    QList<CleanableItem> systemJunkItems() const;
    QList<CleanableItem> largeFiles() const;
    QList<CleanableItem> downloadsItems() const;
    int systemJunkCount() const { return int(systemJunkItems().size()); }
    int largeFilesCount() const { return int(largeFiles().size()); }
    int downloadsCount() const { return int(downloadsItems().size()); }

    // Edits of the list made by the screen (selection, removals).
    std::optional<CleanableItem> item(const QUuid& id) const;
    bool setSelected(const QUuid& id, bool selected);
    void setSelectedMany(const QHash<QUuid, bool>& flags);
    void removeItem(const QUuid& id);
    // New sizes for listed items (measured again); unknown ids are ignored.
    void updateSizes(const QHash<QUuid, qint64>& sizes);

    // True for an item that already lies in a Trash.
    static bool isInTrash(const CleanableItem& item);
    // The entry the scan listed (an item made without a scan: the one at
    // its path now).
    static ListedItem listedOf(const CleanableItem& item);
    // Moves the item to the Trash, or deletes it for good when it already lies
    // in one: only the entry the scan listed, reached the way it was listed,
    // else it is refused. Gives the failure's message, empty on success.
    static QString disposeOf(const CleanableItem& item);
    // Whether a scan error is about missing permissions.
    static bool isPermissionError(const QString& text);
    // The demo candidates of a profile as cleanable items.
    static QList<CleanableItem> demoItems(const DemoProfile& profile);
    static CleanupCategory categoryForDemo(DemoFileCategory category);

    // Tests point the real scan at a fixture and shorten the demo pause.
    void setLocationsOverride(std::optional<JunkLocations> locations) { m_locationsOverride = std::move(locations); }
    int demoDelayMs = 2000;
    // Items found by a real scan reach the list in batches, at most this
    // many milliseconds after they were found: one list change per batch
    // instead of one per item keeps the window's thread free.
    int scanBatchMs = 100;

signals:
    void isScanningChanged();
    void hasScannedChanged();
    void scanErrorChanged();
    // Any change of the list: an item appended or removed, a selection
    // flag changed, or the list replaced.
    void itemsChanged();
    // A scan ended (not emitted for a superseded scan).
    void scanFinished();
    void deletingChanged();
    void diskServiceChanged();
    void isOutdatedChanged();

private:
    Services m_services;
    void setScanning(bool on);
    void setScanError(const std::optional<QString>& error);
    void setItems(QList<CleanableItem> items);
    // One item of deleteItems landed: `error` is empty when it went.
    void disposed(const CleanableItem& item, const QString& error, const DeleteFailed& failed);
    // The list is as new as the disk figures measured from now on: the
    // first of them is what later ones are compared with. With `measure`,
    // that measurement starts now.
    void listMatchesNextFigures(bool measure);
    void diskFiguresLanded();
    // Removals from the list have landed on disk.
    void removalsLanded();
    void setOutdated(bool on);

    QList<CleanableItem> m_items;
    bool m_listIsDemo = false;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    std::optional<QString> m_scanError;
    Latest m_scans;
    std::optional<JunkLocations> m_locationsOverride;
    QStringList m_cleanedByAdministrator;   // of the last real scan
    bool m_administratorCleanRunning = false;
    QSet<QUuid> m_deleting;   // handed to the worker, not landed yet
    int m_deletedCount = 0;
    int m_deleteTotal = 0;
    bool m_deletesFreedSpace = false;
    QPointer<DiskService> m_disk;
    QMetaObject::Connection m_diskConnection;
    quint64 m_figuresFrom = 0;   // the first measurement the list is compared with; 0 for none
    std::optional<std::pair<qint64, qint64>> m_figuresOfList;   // Trash and caches as that measurement found them
    bool m_outdated = false;
    // One removal at a time, in the order asked.
    WorkerPool m_disposals;
};

} // namespace kv
