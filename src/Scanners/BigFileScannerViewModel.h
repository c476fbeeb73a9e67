#pragma once

#include "Cleanup/ItemRows.h"
#include "Controls/ListFilter.h"
#include "Platform/Background.h"
#include "Platform/SettingsKeys.h"
#include "Scanners/BigFileList.h"
#include "Scanners/TrashReport.h"


#include <QAbstractListModel>
#include <QSet>
#include <QUrl>
#include <functional>

namespace kv {

class DuplicateService;
class LinkService;
class PermissionService;
class SessionStatsService;

// The rows of the Big Files list, one per shown file.
class BigFileListModel : public ItemRowsModel<BigFile> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, PathRole, FileUrlRole, SizeTextRole, ExtensionRole, TypeLabelRole,
        TypeColorRole, TypeHintRole, IconRole, NeedsAdminRole, IsSelectedRole, IsBackedUpRole, ModifiedRole,
        CreatedRole, NameTextRole, PathTextRole,
    };
    using ItemRowsModel::ItemRowsModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Updated in place when the same files stay in the same order (a change
    // of selection), reset otherwise.
    void update(const QList<BigFile>& rows, const QSet<QUuid>& selected, const QSet<QUuid>& backedUp);

private:
    QSet<QUuid> m_selected;
    QSet<QUuid> m_backedUp;
};

// The state and actions of the Big Files screen: the folder, the minimum
// size, the scan, the list's filters and order, the selection and the
// trash, move, rename and move-and-link flows.
// The base is named in full: the QML type registrar looks it up by that name.
class BigFileScannerViewModel : public kv::FilterBarViewModel {
    Q_OBJECT
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY scanChanged)
    Q_PROPERTY(bool hasFiles READ hasFiles NOTIFY listChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY scanChanged)
    Q_PROPERTY(QString scanPath READ scanPath NOTIFY scanPathChanged)
    Q_PROPERTY(QString scanPathDisplay READ scanPathDisplay NOTIFY scanPathChanged)
    Q_PROPERTY(double minSizeGB READ minSizeGB WRITE setMinSizeGB NOTIFY minSizeChanged)
    Q_PROPERTY(QString minSizeText READ minSizeText NOTIFY minSizeChanged)
    Q_PROPERTY(int sortOrder READ sortOrderIndex WRITE setSortOrderIndex NOTIFY sortOrderChanged)
    Q_PROPERTY(QStringList sortOrderLabels READ sortOrderLabels CONSTANT)
    Q_PROPERTY(bool showSelectedOnly READ showSelectedOnly WRITE setShowSelectedOnly NOTIFY filterChanged)
    Q_PROPERTY(bool hideLinkedFiles READ hideLinkedFiles WRITE setHideLinkedFiles NOTIFY filterChanged)
    Q_PROPERTY(QAbstractListModel* files READ filesModel CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY listChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY listChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY listChanged)
    Q_PROPERTY(int backedUpCount READ backedUpCount NOTIFY listChanged)
    // True while files handed to the Trash are on their way; the files stay
    // listed until they land, and no other trash is taken meanwhile.
    Q_PROPERTY(bool isTrashing READ isTrashing NOTIFY trashingChanged)
    // "Trashing… 2/5" for a batch of several, "Trashing…" for one file.
    Q_PROPERTY(QString trashingText READ trashingText NOTIFY trashingChanged)
public:
    static inline const QString& savedFiltersKey = SettingsKeys::savedBigFileFilters;

    // The services the screen reads, none of them owned.
    struct Services {
        LinkService* links = nullptr;
        DuplicateService* duplicates = nullptr;   // its developer-files switch
        const PermissionService* permissions = nullptr;
        SessionStatsService* stats = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit BigFileScannerViewModel(QObject* parent = nullptr);
    BigFileScannerViewModel(const Services& services, QObject* parent);
    ~BigFileScannerViewModel() override;


    bool isScanning() const { return m_isScanning; }
    bool hasFiles() const { return !m_bigFiles.isEmpty(); }
    // Until a scan has run, an empty list means nothing yet, not "none found".
    bool hasScanned() const { return m_hasScanned; }
    const QList<BigFile>& bigFiles() const { return m_bigFiles; }
    QString scanPath() const { return m_scanPath; }
    QString scanPathDisplay() const;
    double minSizeGB() const { return m_minSizeGB; }
    void setMinSizeGB(double gb);
    // "100 MB" below 1 GB, else "1 GB".
    QString minSizeText() const;
    BigFileSortOrder sortOrder() const { return m_sortOrder; }
    int sortOrderIndex() const;
    void setSortOrderIndex(int index);
    static QStringList sortOrderLabels();
    bool showSelectedOnly() const { return m_filter.value().selectedOnly; }
    void setShowSelectedOnly(bool on) { m_filter.set(&BigFileFilter::selectedOnly, on); }
    bool hideLinkedFiles() const { return m_filter.value().hideLinked; }
    void setHideLinkedFiles(bool on) { m_filter.set(&BigFileFilter::hideLinked, on); }

    BigFileListModel* filesModel() { return &m_model; }
    // The shown list, filtered and ordered afresh from the scan's result.
    QList<BigFile> sortedFiles() const;
    // "<n> files", or "Showing <shown> of <total> files" while filters hide some.
    QString countText() const;
    QString totalText() const;
    int selectedCount() const { return int(m_selected.size()); }
    QString selectionText() const;
    int backedUpCount() const { return int(m_backedUp.size()); }
    bool isTrashing() const { return m_trashTotal > 0; }
    QString trashingText() const;

    // Shown: scans the demo profile when demo data is shown and nothing is
    // listed yet; with real data nothing starts until the user asks.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void chooseFolder(const QString& pathOrUrl);

    Q_INVOKABLE void toggleSelection(const QString& id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE bool isSelected(const QString& id) const;
    // The row acts on the whole selection: its file is selected with others.
    Q_INVOKABLE bool actsOnSelection(const QString& id) const;
    Q_INVOKABLE QString moveMenuTitle(const QString& id) const;
    Q_INVOKABLE QString linkMenuTitle(const QString& id) const;
    Q_INVOKABLE QString trashMenuTitle(const QString& id) const;
    Q_INVOKABLE QString trashTip(const QString& id) const;

    // A drag of the row ended in an accepted drop.
    Q_INVOKABLE void markBackedUp(const QString& id);

    // Trashing, on this screen's worker (a file on another drive is copied
    // to its Trash): the files stay listed until they land, and while a
    // trash is on its way another is not taken. One file: a failure offers
    // administrator removal after an alert that names the file. The
    // selection: one alert for the batch.
    Q_INVOKABLE void moveToTrash(const QString& id);
    Q_INVOKABLE void deleteWithAdminRights(const QString& id);
    Q_INVOKABLE void trashSelected();
    Q_INVOKABLE void trashFromMenu(const QString& id);

    // Moving to a folder: the guard, then the screen asks for the folder.
    Q_INVOKABLE void requestMove(const QString& id);
    Q_INVOKABLE void requestMoveSelected();
    Q_INVOKABLE void moveTo(const QString& folderPathOrUrl);
    Q_INVOKABLE void cancelMove() { m_move.clear(); }
    static QString movePanelMessage(int count);

    // Move-and-link: the files the sheet works on (one file, or the
    // selection when `id` is empty or acts on the selection), and what its
    // completion removes.
    Q_INVOKABLE QStringList prepareLink(const QString& id);
    Q_INVOKABLE void linkCompleted();

    // The rename sheet renamed the file with this id.
    Q_INVOKABLE void renamed(const QString& id, const QString& newPath);

    Q_INVOKABLE void quickLook(const QString& path) const;
    Q_INVOKABLE void openFile(const QString& path) const;
    Q_INVOKABLE void reveal(const QString& path) const;
    Q_INVOKABLE void revealFile(const QString& id) const;

    // What the screen shows (folder, size, order, the files found and their
    // marks), kept while something else borrows the window (a scripted
    // screenshot run) and put back afterwards on the screen made anew.
    struct KeptState {
        QString scanPath;
        double minSizeGB = 0.1;
        BigFileSortOrder sortOrder = BigFileSortOrder::sizeDesc;
        bool hasScanned = false;
        QList<BigFile> files;
        QSet<QUuid> selected;
        QSet<QUuid> backedUp;
        bool filesAreDemo = false;
    };
    Q_INVOKABLE QVariant keptState() const;
    Q_INVOKABLE void restoreKeptState(const QVariant& state);

    // The demo answer's pause (tests shorten it).
    int demoPauseMs = 1500;
    // The old paths of every linked item; the link registry's by default.
    std::function<QSet<QString>()> linkedPaths;

signals:
    void scanChanged();
    void scanPathChanged();
    void minSizeChanged();
    void sortOrderChanged();
    void listChanged();
    // One file could not go to the Trash: the alert's information text.
    void trashFailed(const QString& id, const QString& message, bool offerAdminRemoval);
    // A batch left files behind: the alert of the batch.
    void batchTrashFailed(const QString& title, const QString& message);
    void moveDestinationRequested(const QString& message);
    // Background work finished (tests wait for these).
    void moveFinished(const QString& id, bool ok);
    // A file stayed where it was: the message names it and says why.
    void moveFailed(const QString& message);
    // `message`, on failure, is the alert's information text: the removal
    // asked for a password, so its failure is told, not only logged.
    void adminRemovalFinished(const QString& id, bool ok, const QString& message);
    void scanFinished();
    void trashingChanged();
    // A trash handed to the worker landed (tests wait for it).
    void trashFinished();

private:
    void setBigFiles(QList<BigFile> files, bool demo = false);
    void removeFile(const QUuid& id);
    void rebuild();
    void reportDiskUsageChanged();
    std::optional<BigFile> fileFor(const QString& id) const;
    QList<BigFile> selectedFiles() const;
    void recordRemoved(qint64 bytes);
    void setTrashing(int done, int total);

    Services m_services;
    QList<BigFile> m_bigFiles;
    bool m_isScanning = false;
    bool m_hasScanned = false;
    bool m_filesAreDemo = false;   // m_bigFiles is the demo persona's
    bool m_lastScanWasDemo = false;
    QVariant m_ownResults;         // the user's scan while demo data is shown, as keptState()
    QString m_scanPath;
    double m_minSizeGB = 0.1;
    BigFileSortOrder m_sortOrder = BigFileSortOrder::sizeDesc;
    QSet<QUuid> m_selected;
    QSet<QUuid> m_backedUp;
    FolderMove m_move;
    QList<QUuid> m_linking;
    bool m_linkingSelection = false;
    Latest m_scan;   // the newest scan; its flag stops a replaced walk early
    BigFileListModel m_model;
    ListFilter<BigFileFilter> m_filter;
    int m_trashedCount = 0;
    int m_trashTotal = 0;   // files of the trash on its way, or 0
    // One trash at a time; declared last, so it is waited for first.
    WorkerPool m_trashPool;
};

} // namespace kv

Q_DECLARE_METATYPE(kv::BigFileScannerViewModel::KeptState)
