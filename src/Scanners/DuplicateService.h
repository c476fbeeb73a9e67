#pragma once

#include "Scanners/DuplicateIgnoreList.h"
#include "Scanners/DuplicateScan.h"
#include "Scanners/DuplicateTrash.h"
#include "Scanners/TrashReport.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <QVariantList>

namespace kv {

class SessionStatsService;

// The duplicate finder's service for the screens: the groups found, built
// from three pieces that each keep their own state: the scan
// (DuplicateScan), trashing copies (DuplicateTrash) and the groups left out
// (DuplicateIgnoreList, with its file). One process-wide instance is shared
// by the Duplicate Finder, the Big Files screen and the settings.
class DuplicateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(double scanProgress READ scanProgress NOTIFY scanProgressChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool showDeveloperFiles READ showDeveloperFiles WRITE setShowDeveloperFiles NOTIFY
                   showDeveloperFilesChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY duplicateGroupsChanged)
    Q_PROPERTY(QString totalWastedSpaceFormatted READ totalWastedSpaceFormatted NOTIFY duplicateGroupsChanged)
    Q_PROPERTY(int ignoredCount READ ignoredCount NOTIFY ignoredHashesChanged)
    Q_PROPERTY(QVariantList ignoredItems READ ignoredItemsVariant NOTIFY ignoredHashesChanged)
    Q_PROPERTY(QString ignoreListWarning READ ignoreListWarning NOTIFY ignoreListWarningChanged)
    Q_PROPERTY(bool hasPendingActions READ hasPendingActions NOTIFY pendingActionsChanged)
public:
    // The services a duplicate service counts into, none of them owned.
    struct Services {
        SessionStatsService* stats = nullptr;
        // The process-wide instances, as the application's service uses them.
        static Services shared();
    };
    static DuplicateService& shared();
    explicit DuplicateService(QObject* parent = nullptr);
    DuplicateService(const Services& services, QObject* parent);
    ~DuplicateService() override;

    const QList<DuplicateGroup>& duplicateGroups() const { return m_groups; }
    int groupCount() const { return int(m_groups.size()); }
    bool isScanning() const { return m_scan.isScanning(); }
    double scanProgress() const { return m_scan.scanProgress(); }
    QString statusMessage() const { return m_scan.statusMessage(); }
    bool showDeveloperFiles() const { return m_showDeveloperFiles; }
    void setShowDeveloperFiles(bool on);
    const QHash<QString, QString>& ignoredHashes() const { return m_ignore.ignored(); }
    QString ignoreListWarning() const { return m_ignore.warning(); }
    Q_INVOKABLE void clearIgnoreListWarning() { m_ignore.clearWarning(); }

    // Starts a scan of `folder` for files of at least `minSize` bytes; a scan
    // still running is stopped and its results are dropped. With demo data
    // shown, answers with the four demo groups after a short pause.
    Q_INVOKABLE void scanForDuplicates(const QString& folder, qint64 minSize);

    // Trashing, each behind the demo guard. Every file is tried; the groups
    // then lose the copies that went, and a group left with fewer than two
    // copies goes. The outcome names what failed.
    // Right before a copy goes, it must still hold the same bytes as the copy
    // kept (Keep Newest), as another copy (one file), or as the scan found
    // (all copies); those that do not stay, named in the outcome's failures.
    // One copy, Keep Newest and Delete All run on the trash's worker, one
    // group after another, and the statistics and the groups change on this
    // thread when a group's work lands; `done` (unless `context` is gone by
    // then) gets the outcome. While a group's action is on its way a second
    // one for it is refused (false) and nothing happens.
    using TrashDone = DuplicateTrash::TrashDone;
    bool deleteFile(const DuplicateFile& file, QObject* context = nullptr, TrashDone done = {});
    bool keepNewest(const DuplicateGroup& group, QObject* context = nullptr, TrashDone done = {});
    bool deleteAll(const DuplicateGroup& group, QObject* context = nullptr, TrashDone done = {});
    // Groups whose action has not landed yet, and how far each has come
    // (copies handled, as a share of those it trashes).
    bool isPending(const QUuid& group) const { return m_trash.isPending(group); }
    double pendingProgress(const QUuid& group) const { return m_trash.pendingProgress(group); }
    bool hasPendingActions() const { return m_trash.hasPending(); }
    // Blocks until every action has landed (tests, benchmarks).
    void waitForActions() { m_trash.waitForActions(); }

    void ignoreGroup(const DuplicateGroup& group);
    void dismissGroup(const DuplicateGroup& group);
    Q_INVOKABLE void unignoreHash(const QString& hash) { m_ignore.unignore(hash); }
    Q_INVOKABLE void clearAllIgnored() { m_ignore.clearAll(); }

    QList<IgnoredItem> ignoredItems() const { return m_ignore.items(); }
    QVariantList ignoredItemsVariant() const;
    int ignoredCount() const { return int(m_ignore.ignored().size()); }
    qint64 totalWastedSpace() const;
    QString totalWastedSpaceFormatted() const;

    // The demo answer's pause (tests shorten it).
    int demoPauseMs = 800;

signals:
    void duplicateGroupsChanged();
    void isScanningChanged();
    void scanProgressChanged();
    void statusMessageChanged();
    void showDeveloperFilesChanged();
    void ignoredHashesChanged();
    void ignoreListWarningChanged();
    // A scan published its result (tests wait for it).
    void scanFinished();
    void pendingActionsChanged();

private:
    void setGroups(QList<DuplicateGroup> groups);
    void scanFound(QList<DuplicateGroup> groups, bool demo);
    QString finalStatus() const;
    // Groups that lost a copy are rebuilt without it.
    void dropTrashed(const DuplicateTrash::Work& work);
    void removeGroup(const QUuid& id);

    QList<DuplicateGroup> m_groups;
    bool m_showDeveloperFiles = false;
    DuplicateScan m_scan;
    QString m_scannedFolder;   // as the status names it
    DuplicateTrash m_trash;
    DuplicateIgnoreList m_ignore;
};

} // namespace kv
