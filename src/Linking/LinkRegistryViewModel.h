#pragma once

#include "Format/NameText.h"
#include "Linking/LinkSearch.h"
#include "Linking/LinkedFile.h"
#include "Platform/Background.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

namespace kv {

class LinkService;

// The rows the registry screen shows, each with the health read when the
// list was last built.
class LinkRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LinkIdRole = Qt::UserRole + 1,
        FileNameRole,
        OriginalPathRole,
        DestinationPathRole,
        FileSizeRole,
        MediaTypeRole,
        DateLinkedRole,
        IsBrokenRole,
        IsSelectedRole,
        OnExternalDriveRole,
        IconNameRole,
        IconColorRole,
        OriginalPathTextRole,
        DestinationPathTextRole,
        SavedSizeRole,
    };
    struct Row {
        LinkedFile file;
        bool isBroken = false;
        bool onExternalDrive = false;
        // The copy lies on the item's own disk: the link saved nothing.
        bool savesNothing = false;
        // A folder was linked: the registry keeps "Other" for it (its media
        // type goes by extension), so the kind recorded at link time tells,
        // or for older rows the copy itself.
        bool isFolder = false;
    };
    explicit LinkRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setRows(QList<Row> rows, const QSet<QUuid>& selected);
    void setSelected(const QSet<QUuid>& selected);
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
    QSet<QUuid> m_selected;
};

// State and flows of the link registry screen: search with saved terms, the
// seven sort orders, selection, and the single and batch restore flows.
class LinkRegistryViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int sortOrderIndex READ sortOrderIndex WRITE setSortOrderIndex NOTIFY sortOrderChanged)
    Q_PROPERTY(QStringList sortOrders READ sortOrders CONSTANT)
    Q_PROPERTY(kv::LinkRowsModel* rows READ rows CONSTANT)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY listChanged)
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY listChanged)
    Q_PROPERTY(int healthyCount READ healthyCount NOTIFY listChanged)
    Q_PROPERTY(int brokenCount READ brokenCount NOTIFY listChanged)
    // "broken", "good" or "" (no pill).
    Q_PROPERTY(QString statusPill READ statusPill NOTIFY listChanged)
    // A large registry is read, filtered and sorted off the window's thread;
    // true until the rows of the latest search or order land.
    Q_PROPERTY(bool isSorting READ isSorting NOTIFY isSortingChanged)
    Q_PROPERTY(QStringList savedKeywords READ savedKeywords NOTIFY savedKeywordsChanged)
    Q_PROPERTY(bool searchTermSaved READ searchTermSaved NOTIFY savedKeywordsChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)

    Q_PROPERTY(QString selectedFileName READ selectedFileName NOTIFY restoreStateChanged)
    Q_PROPERTY(bool showRestoreConfirm READ showRestoreConfirm WRITE setShowRestoreConfirm NOTIFY restoreStateChanged)
    Q_PROPERTY(bool showBatchRestoreConfirm READ showBatchRestoreConfirm WRITE setShowBatchRestoreConfirm NOTIFY
                   restoreStateChanged)
    Q_PROPERTY(bool isRestoring READ isRestoring NOTIFY restoreStateChanged)
    Q_PROPERTY(double restoreProgress READ restoreProgress NOTIFY restoreStateChanged)
    Q_PROPERTY(int restoreCount READ restoreCount NOTIFY restoreStateChanged)
    Q_PROPERTY(int totalRestoreCount READ totalRestoreCount NOTIFY restoreStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY restoreStateChanged)
    Q_PROPERTY(bool showErrorAlert READ showErrorAlert WRITE setShowErrorAlert NOTIFY restoreStateChanged)
public:
    explicit LinkRegistryViewModel(QObject* parent = nullptr);
    // Tests hand in their own service; the screen uses the shared one.
    void setLinkService(LinkService* service);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    LinkSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(LinkSortOrder order);
    int sortOrderIndex() const;
    void setSortOrderIndex(int index);
    static QStringList sortOrders();

    LinkRowsModel* rows() { return &m_rows; }
    // The rows that pass the search, in the chosen order.
    QList<LinkedFile> sortedFiles() const;
    int visibleCount() const { return static_cast<int>(m_rows.rows().size()); }
    bool hasLinks() const;
    int healthyCount() const { return m_healthy; }
    bool isSorting() const { return m_isSorting; }
    // Above this many characters of names in all, or this many rows, the
    // rows are built on a worker.
    static constexpr qsizetype kLargeNameChars = 20000;
    static constexpr qsizetype kLargeRowCount = 2000;
    int brokenCount() const { return m_broken; }
    QString statusPill() const;

    QStringList savedKeywords() const;
    bool searchTermSaved() const;
    Q_INVOKABLE void toggleKeyword(const QString& term);
    Q_INVOKABLE void removeKeyword(const QString& term);

    int selectedCount() const { return static_cast<int>(m_selected.size()); }
    Q_INVOKABLE bool isSelected(const QString& id) const;
    Q_INVOKABLE void toggleSelection(const QString& id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void deselectAll();

    // Builds the list anew: health is read again, the registry is not.
    Q_INVOKABLE void refresh();

    // Single restore: the row's button or menu asks, the alert confirms.
    Q_INVOKABLE void requestRestore(const QString& id);
    Q_INVOKABLE void confirmRestore();
    // Asks even with nothing selected: "Restore All" then restores nothing.
    Q_INVOKABLE void requestBatchRestore() { setShowBatchRestoreConfirm(true); }
    Q_INVOKABLE void confirmBatchRestore();
    // The selected rows in registry order, also those the search hides.
    QList<LinkedFile> batchList() const;
    void restoreFile(const LinkedFile& file);
    void restoreFiles(const QList<LinkedFile>& files);

    // The name the restore question shows: one line.
    QString selectedFileName() const { return m_selectedFile ? NameText::oneLine(m_selectedFile->fileName) : QString(); }
    bool showRestoreConfirm() const { return m_showRestoreConfirm; }
    void setShowRestoreConfirm(bool on);
    bool showBatchRestoreConfirm() const { return m_showBatchRestoreConfirm; }
    void setShowBatchRestoreConfirm(bool on);
    bool isRestoring() const { return m_isRestoring; }
    double restoreProgress() const { return m_restoreProgress; }
    int restoreCount() const { return m_restoreCount; }
    int totalRestoreCount() const { return m_totalRestoreCount; }
    // The alert's text ("An unknown error occurred." when none was set).
    QString errorMessage() const;
    bool hasErrorMessage() const { return m_errorMessage.has_value(); }
    bool showErrorAlert() const { return m_showErrorAlert; }
    void setShowErrorAlert(bool on);

    Q_INVOKABLE void open(const QString& id) const;
    // The copy on the other drive.
    Q_INVOKABLE void quickLook(const QString& id) const;
    // The link at the old path (a row's double-click).
    Q_INVOKABLE void quickLookLink(const QString& id) const;
    Q_INVOKABLE void revealSymlink(const QString& id) const;
    Q_INVOKABLE void revealOriginal(const QString& id) const;

signals:
    void searchTextChanged();
    void sortOrderChanged();
    void listChanged();
    void savedKeywordsChanged();
    void selectionChanged();
    void restoreStateChanged();
    void isSortingChanged();

private:
    struct Built {
        QList<LinkRowsModel::Row> rows;
        QSet<QUuid> present;
        int healthy = 0;
        int total = 0;
    };
    // Reads each link's health and drive and builds the rows of `search` in
    // `order`: the disk and the names only, no state of the screen.
    static Built build(const QList<LinkedFile>& all, const QString& search, LinkSortOrder order);
    void apply(Built built);
    void setSorting(bool on);
    LinkService& service() const;
    std::optional<LinkedFile> find(const QString& id) const;
    void rebuild();
    void followCopy();
    void setError(const QString& message);
    void restoreNext(QList<LinkedFile> queue, QStringList errors, int skipped, int online);

    QPointer<LinkService> m_service;
    QMetaObject::Connection m_serviceConnection;
    QMetaObject::Connection m_progressConnection;
    QString m_searchText;
    LinkSortOrder m_sortOrder = LinkSortOrder::status;
    LinkRowsModel m_rows;
    int m_healthy = 0;
    int m_broken = 0;
    QSet<QUuid> m_selected;
    bool m_isSorting = false;
    Latest m_builds;

    std::optional<LinkedFile> m_selectedFile;
    bool m_showRestoreConfirm = false;
    bool m_showBatchRestoreConfirm = false;
    bool m_isRestoring = false;
    double m_restoreProgress = 0;
    int m_restoreCount = 0;
    int m_totalRestoreCount = 0;
    std::optional<QString> m_errorMessage;
    bool m_showErrorAlert = false;
};

} // namespace kv
