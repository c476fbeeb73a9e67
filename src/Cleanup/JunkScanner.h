#pragma once

#include "Cleanup/CleanupModel.h"
#include "Cleanup/JunkLocations.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace kv {

// Looks at the known junk locations and hands every reclaimable item it finds
// to `onItem` at once, in scan order. Runs on a worker thread; never deletes
// or changes anything. No item is handed over twice, and no item lies inside
// another one already handed over, so no byte is counted twice.
class JunkScanner {
public:
    using ItemSink = std::function<void(const CleanableItem&)>;
    using ErrorSink = std::function<void(const QString&)>;

    JunkScanner(JunkLocations locations, ItemSink onItem, ErrorSink onError,
                const std::atomic<bool>* cancel = nullptr);

    // Every scanner in order: caches (with each Flatpak application's),
    // logs (with the single log files), Trash, old downloads, developer
    // caches, package caches, browsers, installer leftovers and the list of
    // recently used files.
    void run();

    void scanDirectory(const QString& folder, CleanupCategory category, const QSet<QString>& excludedNames,
                       bool skipHidden, const QString& displayName = {});
    // The logs location holds applications' state and histories besides
    // their logs, so only log data below it is offered: every entry of a
    // folder named "log" or "logs", and every file or folder named "log",
    // "logs" or "*.log" found outside such a folder. Hidden entries are
    // skipped; each candidate follows the folder scan's rule. A log folder
    // none of whose entries is large enough alone is offered whole when
    // together they are, named by its path below the logs location.
    // Then the single log files, under the same rule.
    void scanLogs();
    // The desktop's list of recently used files, once it has grown large.
    void scanRecentFiles();
    // Every Trash's entries, under the folder scan's rule.
    void scanTrash();
    void scanOldDownloads(const QDateTime& now = QDateTime::currentDateTimeUtc());
    // Each Flatpak application's cache folder, named by the application id,
    // under the folder scan's rule.
    void scanFlatpakCaches();
    void scanXcodeCache();
    void scanBrewCache();
    void scanBrowserCaches();
    void scanMacOSInstallerJunk();

    struct Metadata {
        std::optional<QDateTime> created;
        std::optional<QDateTime> modified;
        std::optional<QString> typeIdentifier;
    };

    // Logical size: the sum of the file sizes below `path`, or the file's own size.
    static qint64 calculateDirectorySize(const QString& path, const std::atomic<bool>* cancel = nullptr);
    // Direct entries of a folder, hidden ones included; 0 when it cannot be listed.
    static int countItems(const QString& folder);
    static Metadata getMetadata(const QString& path);

private:
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    bool exists(const QString& path) const;
    // `carveOut`, when it lies inside `path`, is measured and offered on its
    // own, so it is left out of this item's size and count.
    void offerWholeFolder(const QString& path, const QString& name, CleanupCategory category, qint64 threshold,
                          const std::optional<QString>& fileType, bool withMetadata, bool withCount,
                          const QString& carveOut = {});
    void emitItem(CleanableItem item);
    bool isOwn(const QString& path) const;
    // One child of a scanned folder: offered above the folder threshold.
    // True when the child was offered.
    bool offerChild(const QString& path, const QString& name, CleanupCategory category);
    void searchLogs(const QString& folder, int depth);
    void scanLogFolder(const QString& folder);

    JunkLocations m_loc;
    ItemSink m_onItem;
    ErrorSink m_onError;
    const std::atomic<bool>* m_cancel;
    QStringList m_listed;
    QSet<QString> m_carvedOut;
    QSet<QString> m_claimedByLaterScanners;
};

} // namespace kv
