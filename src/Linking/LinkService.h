#pragma once

#include "Files/Journal.h"
#include "Linking/LinkRegistryStore.h"
#include "Linking/LinkWork.h"
#include "Linking/LinkedFile.h"
#include "Platform/Background.h"
#include "Platform/Result.h"

#include <QObject>
#include <QSet>
#include <atomic>
#include <functional>

namespace kv {
class SessionStatsService;
}
#include <memory>
#include <optional>

namespace kv {

// The one service through which items are moved to another drive and
// linked back, restored and relinked; its registry store keeps the list of
// links on disk. Published state changes on the main thread only; the file
// work of a move, restore or relink runs on a worker, one operation at a
// time.
class LinkService : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY linkedFilesChanged)
    Q_PROPERTY(qint64 totalBytes READ totalBytes NOTIFY linkedFilesChanged)
    Q_PROPERTY(QString preferredStructure READ preferredStructureRaw WRITE setPreferredStructureRaw NOTIFY
                   preferredStructureChanged)
    Q_PROPERTY(int preferredStructureIndex READ preferredStructureIndex WRITE setPreferredStructureIndex NOTIFY
                   preferredStructureChanged)
    Q_PROPERTY(QStringList folderStructures READ folderStructures CONSTANT)
    Q_PROPERTY(QString baseFolderName READ baseFolderName WRITE setBaseFolderName NOTIFY baseFolderNameChanged)
    Q_PROPERTY(QString registryWarning READ registryWarning NOTIFY registryWarningChanged)
    Q_PROPERTY(QString registryWarningTitle READ registryWarningTitle NOTIFY registryWarningChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY progressChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString progressName READ progressName NOTIFY progressChanged)
    Q_PROPERTY(qint64 progressBytes READ progressBytes NOTIFY progressChanged)
    Q_PROPERTY(qint64 progressTotal READ progressTotal NOTIFY progressChanged)
public:
    static inline const QString defaultBaseFolderName = QStringLiteral("Kestrelvault_LinkedFiles");
    static inline const QString& evacuationLinkName = LinkWork::evacuationLinkName;
    static inline const QString& backupSuffix = LinkWork::backupSuffix;

    // The services a link service counts into, none of them owned.
    struct Services {
        SessionStatsService* stats = nullptr;
        // The registry is read on the worker and its rows land later (the
        // application's service, shared()); otherwise it is read at once.
        bool readInBackground = false;
        // The process-wide instances the application's service counts into.
        static Services shared();
    };
    // The process-wide instance; its first use loads the registry.
    static LinkService& shared();
    // Separate instances serve tests; they load the registry at creation too.
    explicit LinkService(QObject* parent = nullptr);
    LinkService(const Services& services, QObject* parent);
    ~LinkService() override;

    const QList<LinkedFile>& linkedFiles() const { return m_rows; }
    int count() const { return static_cast<int>(m_rows.size()); }
    qint64 totalBytes() const;

    FolderStructure preferredStructure() const { return m_structure; }
    void setPreferredStructure(FolderStructure s);
    QString preferredStructureRaw() const { return rawValue(m_structure); }
    void setPreferredStructureRaw(const QString& raw);
    int preferredStructureIndex() const;
    void setPreferredStructureIndex(int index);
    static QStringList folderStructures();

    QString baseFolderName() const { return m_baseFolderName; }
    void setBaseFolderName(const QString& name);
    // Why a base folder name cannot be used, or nothing when it can.
    static std::optional<QString> baseFolderNameProblem(const QString& name);

    // Where an item would go on `drive` under the current layout. Empty when
    // the base folder name cannot be used (see baseFolderNameProblem).
    QString suggestedDestination(const QString& file, const QString& drive) const;
    Q_INVOKABLE QString suggestedDestinationFor(const QString& file, const QString& drive) const
    {
        return suggestedDestination(file, drive);
    }

    // Links whose old path is `folder` or lies inside it, and whose copy
    // still exists (always, while demo data is shown).
    QList<LinkedFile> checkForNestedLinks(const QString& folder) const;

    struct HealthReport {
        QList<LinkedFile> healthy;
        QList<LinkedFile> broken;
    };
    HealthReport healthCheck() const;
    Q_INVOKABLE int healthyCount() const { return static_cast<int>(healthCheck().healthy.size()); }
    Q_INVOKABLE int brokenCount() const { return static_cast<int>(healthCheck().broken.size()); }

    QSet<QString> linkedOriginalPaths() const;
    Q_INVOKABLE bool isLinkedOriginalPath(const QString& path) const { return linkedOriginalPaths().contains(path); }

    using MoveDone = std::function<void(const Result<LinkedFile, LinkError>&)>;
    // Copies `file` to `destination` (name included) on another drive,
    // verifies and flushes the copy, moves `file` to the Trash and leaves a
    // symbolic link in its place, then registers the link. `done` runs on
    // the main thread unless `context` is gone by then. An item written to
    // while it is copied stays where it is (LinkError::Kind::sourceChanged).
    void moveAndLink(const QString& file, const QString& destination, QObject* context, MoveDone done);
    // The same for a move to the drive the user chose, whose mount point is
    // `volume`: when that drive is not mounted (its mount point is then an
    // empty folder of the startup disk) nothing is written and the move ends
    // with LinkError::Kind::driveNotConnected. Callers that move to a drive
    // pass its mount point; a batch stops at that error.
    void moveAndLink(const QString& file, const QString& destination, const QString& volume, QObject* context,
                     MoveDone done);
    // The same for an item a listing showed: only that entry moves, reached
    // the way it was listed; else the move is refused (LinkError::Kind::refused)
    // and nothing is touched. The path forms take the item at the path as it
    // is when the work starts.
    void moveAndLink(const ListedItem& file, const QString& destination, const QString& volume, QObject* context,
                     MoveDone done);

    using RestoreDone = std::function<void(const Result<void, QString>&)>;
    // Copies the item back to its old path in place of its link, then drops
    // the row. The copy on the other drive is removed when asked.
    void restore(const LinkedFile& file, bool deleteExternalCopy, QObject* context, RestoreDone done);

    // One link to point at a new copy: `destination` already holds the
    // row's data (a verified copy on another drive, or the same copy under a
    // new mount point).
    struct RelinkItem {
        LinkedFile row;
        QString destination;
        // Run on the worker right before the link is swapped; a reason given
        // here leaves the item as it was and is its error.
        std::function<std::optional<QString>()> check;
        // The caller's record of the item, finished once the registry names
        // the new copy (a crash before that is the caller's to recover).
        JournalRecord record;
    };
    using RelinkResult = Result<LinkedFile, QString>;
    using RelinkDone = std::function<void(const QList<RelinkResult>&)>;
    // Points each item's link at its new copy and records the new places in
    // the registry, adding a row the registry lacks. Only our own link is
    // touched: the old path must hold nothing, a link to the row's
    // destination or to the new one, a link whose target is gone, or a
    // folder emptied for the link; anything else stays and the item fails
    // naming it. A row the registry does not already hold at that old path
    // (one from a drive's own list, say) must pass linkPlacementRefusal();
    // missing folders above the link are made only for rows it holds.
    // Each link is swapped in one rename on the worker, then the registry
    // is written once for the whole list; when that write fails every link
    // swapped is put back and every such item fails. `done` gets one result
    // per item, in order, on the main thread unless `context` is gone;
    // `progress` gets the number of items handled so far as the work goes.
    void relinkAll(const QList<RelinkItem>& items, QObject* context, RelinkDone done,
                   std::function<void(int handled)> progress = {});

    // Where a link that this computer never made may be placed: at a full
    // path inside `home`, never in a hidden folder or at a dot-file there,
    // only where its folder already exists, and with no link among those
    // folders leading out of the home folder or into a hidden one. Gives the
    // reason, in words for the user, when `originalPath` is not such a place.
    static std::optional<QString> linkPlacementRefusal(const QString& originalPath, const QString& home);

    // The registry file's one reader and writer in this process: callers
    // that wait for a save, or change the file themselves, go through it.
    LinkRegistryStore& registry() { return m_store; }

    // Reads the registry now, on the calling thread.
    void loadRegistry();

    // Finishes or undoes the moves and restores that a crash or a kill cut
    // short, from their journal records: afterwards every item is either at
    // its old place or linked and registered, and no working copy is left.
    // Returns one sentence per item for the user. Run at start-up, before the
    // registry is first read.
    static QStringList recoverInterrupted();

    // Set when the registry file could not be read and was set aside, or
    // could not be saved: either way the user must hear of it.
    QString registryWarning() const { return m_store.warning(); }
    QString registryWarningTitle() const { return m_store.warningTitle(); }
    Q_INVOKABLE void dismissRegistryWarning() { m_store.dismissWarning(); }

    bool isBusy() const { return m_busy; }
    // The registry's rows are still being read.
    bool isLoading() const { return m_store.isReading(); }
    QString progressName() const { return m_progressName; }
    qint64 progressBytes() const { return m_progressBytes; }
    qint64 progressTotal() const { return m_progressTotal; }

    // The file operations handed to each move: the Trash, a rename that
    // never replaces, a symbolic link. Tests replace them.
    static LinkWork::FileOps defaultFileOps();
    void setFileOps(LinkWork::FileOps ops) { m_ops = std::move(ops); }

    // Blocks until the queued file work, the registry write included, has
    // finished and its results are published (tests, shutdown).
    void waitForIdle();
    // Run as the application quits: a copy under way stops (its partial copy
    // is removed and the item stays where it was), new work is refused, and
    // every finished move is still registered and saved.
    void prepareToQuit();

signals:
    void linkedFilesChanged();
    void preferredStructureChanged();
    void baseFolderNameChanged();
    void registryWarningChanged();
    void progressChanged();
    void loadingChanged();
    void registrySaveFinished(bool ok);

private:
    Services m_services;
    void setLinkedFiles(QList<LinkedFile> rows);
    // Reads the registry as the service is set to (Services::readInBackground).
    void reloadRegistry();
    QList<LinkedFile> demoRows() const;
    void appendRow(const LinkedFile& row);
    void removeRow(const QUuid& id);
    void setProgress(bool busy, const QString& name, qint64 bytes, qint64 total);

    QList<LinkedFile> m_rows;          // what is shown: the registry's rows, or the demo rows
    FolderStructure m_structure = FolderStructure::mediaType;
    QString m_baseFolderName = defaultBaseFolderName;
    bool m_busy = false;
    bool m_wasLoading = false;         // isLoading() as last told
    QString m_progressName;
    qint64 m_progressBytes = 0;
    qint64 m_progressTotal = 0;
    LinkWork::FileOps m_ops;
    std::shared_ptr<std::atomic<bool>> m_stopping = std::make_shared<std::atomic<bool>>(false);
    WorkerPool m_pool;
    LinkRegistryStore m_store{m_pool};
};

} // namespace kv
