#pragma once

#include "Platform/Background.h"
#include "Scanners/TrashReport.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kv {

// One copy of a duplicated file. Copies are equal when their paths are.
struct DuplicateFile {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 size = 0;
    std::optional<QDateTime> modificationDate;
    qint64 linkCount = 1;
    // Which file on disk the path leads to (0 when not known): hard links to
    // one file share their bytes.
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const DuplicateFile& o) const { return path == o.path; }
};

// One set of copies with the same content, newest first.
struct DuplicateGroup {
    QUuid id = QUuid::createUuid();
    QList<DuplicateFile> files;
    // The partial digest (64 hex digits; short fixed texts in demo groups).
    // Empty when the scan had no ignored or skipped groups to leave out: it
    // is worked out when the group is ignored or skipped.
    QString fileHash;
    qint64 size = 0;    // of one copy
    // Bytes that hard links share count once.
    qint64 wastedSpace() const;
};

struct IgnoredItem {
    QString hash;
    QString filename;
};

// The duplicate finder's engine for the screens: scans a folder off the
// main thread (DuplicateEngine), publishes progress and the groups, trashes
// copies, and keeps the ignore list in "ignored_duplicates.json" and the
// list of groups skipped for the next scan. One process-wide instance is
// shared by the Duplicate Finder, the Big Files screen and the settings.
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
    static DuplicateService& shared();
    explicit DuplicateService(QObject* parent = nullptr);
    ~DuplicateService() override;

    const QList<DuplicateGroup>& duplicateGroups() const { return m_groups; }
    int groupCount() const { return int(m_groups.size()); }
    bool isScanning() const { return m_isScanning; }
    double scanProgress() const { return m_scanProgress; }
    QString statusMessage() const { return m_statusMessage; }
    bool showDeveloperFiles() const { return m_showDeveloperFiles; }
    void setShowDeveloperFiles(bool on);
    const QHash<QString, QString>& ignoredHashes() const { return m_ignored; }
    const QSet<QString>& dismissedHashes() const { return m_dismissed; }
    QString ignoreListWarning() const { return m_ignoreListWarning; }
    Q_INVOKABLE void clearIgnoreListWarning();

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
    TrashOutcome deleteFile(const DuplicateFile& file);
    // Keep Newest and Delete All compare whole files, which takes long for
    // large copies: the comparing and trashing run on the service's worker,
    // one group after another, and the statistics and the groups change on
    // this thread when a group's work lands; `done` (unless `context` is
    // gone by then) gets the outcome. While a group's action is on its way a
    // second one for it is refused (false) and nothing happens.
    using TrashDone = std::function<void(const TrashOutcome&)>;
    bool keepNewest(const DuplicateGroup& group, QObject* context = nullptr, TrashDone done = {});
    bool deleteAll(const DuplicateGroup& group, QObject* context = nullptr, TrashDone done = {});
    // Groups whose action has not landed yet, and how far each has come
    // (copies handled, as a share of those it trashes).
    bool isPending(const QUuid& group) const { return m_pending.contains(group); }
    double pendingProgress(const QUuid& group) const { return m_pending.value(group, 0.0); }
    bool hasPendingActions() const { return !m_pending.isEmpty(); }
    // Blocks until every action has landed (tests, benchmarks).
    void waitForActions();

    // Why `file` is no longer a copy of `reference` (a group of copies of
    // `size` bytes), or nothing when it is: the same file, or both as the
    // scan saw them (size, modification time), or the same bytes now.
    static std::optional<QString> differsFrom(const DuplicateFile& file, const DuplicateFile& reference, qint64 size);

    void ignoreGroup(const DuplicateGroup& group);
    void dismissGroup(const DuplicateGroup& group);
    Q_INVOKABLE void unignoreHash(const QString& hash);
    Q_INVOKABLE void clearAllIgnored();

    QList<IgnoredItem> ignoredItems() const;
    QVariantList ignoredItemsVariant() const;
    int ignoredCount() const { return int(m_ignored.size()); }
    qint64 totalWastedSpace() const;
    QString totalWastedSpaceFormatted() const;

    // Where the ignore list is kept (resolved on every call).
    static QString ignoredHashesPath();
    // The group's digest, worked out from a copy when the scan left it empty;
    // empty when no copy can be read any more.
    static QString digestOf(const DuplicateGroup& group);
    // The groups of a demo answer, dated from `now`.
    static QList<DuplicateGroup> demoGroups(const QDateTime& now);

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
    struct ScanState;
    void setGroups(QList<DuplicateGroup> groups);
    void setIsScanning(bool on);
    void setScanProgress(double p);
    void setStatusMessage(const QString& text);
    void stopScan();
    void endScan();
    void finishScan(QList<DuplicateGroup> groups);
    QString finalStatus() const;
    using Check = std::function<std::optional<QString>(const DuplicateFile&)>;
    // What trashing some copies did: the outcome, the copies that leave the
    // list and the bytes each trashed copy freed. Touches no member, so it
    // runs on the worker as well as here.
    struct TrashWork {
        TrashOutcome outcome;
        QSet<QUuid> gone;
        QList<qint64> freed;
    };
    static TrashWork trashWork(const QList<DuplicateFile>& files, const Check& check, bool checked,
                               const std::function<void(int handled)>& progress = {});
    void applyTrash(const TrashWork& work);
    bool startGroupAction(const DuplicateGroup& group, const QList<DuplicateFile>& files, const QString& action,
                          Check check, QObject* context, TrashDone done);
    TrashOutcome trashFiles(const QList<DuplicateFile>& files, const QString& action, const Check& check = {});
    void removeGroup(const QUuid& id);
    void loadIgnoredHashes();
    void saveIgnoredHashes();

    QList<DuplicateGroup> m_groups;
    bool m_isScanning = false;
    double m_scanProgress = 0;
    QString m_statusMessage;
    bool m_showDeveloperFiles = false;
    QHash<QString, QString> m_ignored;
    QSet<QString> m_dismissed;
    QString m_ignoreListWarning;
    bool m_saveBlocked = false;
    std::shared_ptr<ScanState> m_scan;
    QHash<QUuid, double> m_pending;     // group id -> progress of its action
    QThreadPool m_actionPool;
    Latest m_scans;   // the current scan's ticket; a stopped or finished scan is superseded
};

} // namespace kv
