#pragma once

#include "Cleanup/CleanupRules.h"
#include "Cleanup/CleanupService.h"
#include "Cleanup/ItemRows.h"
#include "Controls/ListFilter.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

namespace kv {

// The rows the System Junk screen shows: the filtered and sorted items, the
// "Safe to Remove" ones first, then the "Review Required" ones.
class CleanupItemListModel : public ItemRowsModel<CleanableItem> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, PathRole, SizeRole, CategoryRole, IsSelectedRole, SectionRole,
        IsTrashRole, IsFolderRole, IconRole, IconColorRole, IsExternalRole, IsBackedUpRole, ModifiedRole,
        CreatedRole, UrlRole, PathTextRole,
    };
    using ItemRowsModel::ItemRowsModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows with the least disruptive change: updated in place
    // when the same items stay in the same order, inserted or removed row by
    // row when items only came or only went, reset otherwise.
    void update(const QList<CleanableItem>& rows, const QSet<QUuid>& backedUp);

private:
    QSet<QUuid> m_backedUp;
    QList<MountedVolume> m_volumes;
};

// The state and logic of the System Junk screen: name filter, sort order,
// selection helpers, saved filter chips and the clean, delete and move flows.
// The base is named in full: the QML type registrar looks it up by that name.
class CleanupViewModel : public kv::FilterBarViewModel {
    Q_OBJECT
    Q_PROPERTY(kv::CleanupService* cleanupService READ cleanupService WRITE setCleanupService NOTIFY cleanupServiceChanged)
    Q_PROPERTY(bool showSelectedOnly READ showSelectedOnly WRITE setShowSelectedOnly NOTIFY filterChanged)
    Q_PROPERTY(int sortOrder READ sortOrderIndex WRITE setSortOrderIndex NOTIFY sortOrderChanged)
    Q_PROPERTY(QStringList sortOrderLabels READ sortOrderLabels CONSTANT)
    Q_PROPERTY(QAbstractListModel* items READ itemsModel CONSTANT)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY summaryChanged)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY summaryChanged)
    Q_PROPERTY(int safeCount READ safeCount NOTIFY summaryChanged)
    Q_PROPERTY(int reviewCount READ reviewCount NOTIFY summaryChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY summaryChanged)
    Q_PROPERTY(double selectedSize READ selectedSizeDouble NOTIFY summaryChanged)
    Q_PROPERTY(int hiddenSelectedCount READ hiddenSelectedCount NOTIFY summaryChanged)
    Q_PROPERTY(bool isMeasuringSelection READ isMeasuringSelection NOTIFY measuringSelectionChanged)
public:
    explicit CleanupViewModel(QObject* parent = nullptr);

    CleanupService* cleanupService() const { return m_service; }
    void setCleanupService(CleanupService* service);

    bool showSelectedOnly() const { return m_filter.value().selectedOnly; }
    void setShowSelectedOnly(bool on) { m_filter.set(&CleanupFilter::selectedOnly, on); }
    CleanupSortOrder sortOrder() const { return m_sortOrder; }
    void setSortOrder(CleanupSortOrder order);
    int sortOrderIndex() const;
    void setSortOrderIndex(int index);
    static QStringList sortOrderLabels();


    CleanupItemListModel* itemsModel() { return &m_model; }
    // The rows as shown: safe section first, then review.
    const QList<CleanableItem>& visibleItems() const { return m_model.rows(); }
    // The visible items: filtered, then sorted.
    QList<CleanableItem> sortedItems() const;
    // Every selected item, visible or not, in list order.
    QList<CleanableItem> selectedItems() const;
    bool hasItems() const { return m_service && !m_service->cleanableItems().isEmpty(); }
    int visibleCount() const { return int(m_model.rows().size()); }
    int safeCount() const;
    int reviewCount() const { return visibleCount() - safeCount(); }
    int selectedCount() const { return int(selectedItems().size()); }
    qint64 selectedSize() const;
    double selectedSizeDouble() const { return double(selectedSize()); }
    // Selected items the filter hides; 0 when there are none.
    int hiddenSelectedCount() const;

    Q_INVOKABLE void toggleSelection(const QString& id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE void selectLowHangingFruit();

    // The mark of a row whose drag ended in an accepted drop.
    Q_INVOKABLE void markBackedUp(const QString& id);
    bool isBackedUp(const QUuid& id) const { return m_backedUp.contains(id); }

    Q_INVOKABLE bool isSelected(const QString& id) const;
    // Whether the row menu acts on the whole selection for this row.
    Q_INVOKABLE bool menuActsOnSelection(const QString& id) const;
    Q_INVOKABLE QString moveMenuTitle(const QString& id) const;
    Q_INVOKABLE QString deleteMenuTitle(const QString& id) const;

    // The confirmation of the bulk clean: title, message and the title of
    // its destructive button, built from the selection at this moment.
    Q_INVOKABLE QVariantMap cleanupConfirmation() const;
    // The "Clean" button: measures the selected items again off the main
    // thread (they may have grown since the scan), takes the new sizes into
    // the list, then emits `cleanupConfirmationReady` with the confirmation.
    Q_INVOKABLE void requestCleanup();
    bool isMeasuringSelection() const { return m_measuringSelection; }
    Q_INVOKABLE void performCleanup();

    // Single-item delete: asks first for developer caches, and for items
    // already in the Trash (those are deleted for good).
    Q_INVOKABLE void deleteItem(const QString& id);
    Q_INVOKABLE void deleteFromMenu(const QString& id);
    Q_INVOKABLE void confirmPendingDelete();
    Q_INVOKABLE void cancelPendingDelete();

    // Move to a folder: the guard first, then the screen asks for the folder.
    Q_INVOKABLE void requestMove(const QString& id);
    Q_INVOKABLE void moveTo(const QUrl& folder);
    Q_INVOKABLE void cancelMove() { m_move.clear(); }
    static QString movePanelMessage(int count);

    // The move-and-link sheet moved the item away.
    Q_INVOKABLE void removeItem(const QString& id);

    Q_INVOKABLE void openItem(const QString& path) const;
    Q_INVOKABLE void quickLook(const QString& path) const;
    Q_INVOKABLE void revealItem(const QString& path) const;

signals:
    void cleanupServiceChanged();
    void sortOrderChanged();
    void summaryChanged();
    void developerCacheWarningRequested();
    // `message` says what will go for good.
    void permanentDeleteRequested(const QString& message);
    // `message` is the alert's informative text, naming the item and the reason.
    void deleteFailed(const QString& name, const QString& message);
    void moveDestinationRequested(const QString& message);
    // One file move finished (tests wait for it).
    void moveFinished(const QString& id, bool ok);
    // An item stayed where it was: the message names it and says why.
    void moveFailed(const QString& message);
    void measuringSelectionChanged();
    void cleanupConfirmationReady(const QVariantMap& confirmation);

private:
    void rebuild();
    void performDelete(const CleanableItem& item);
    void askBeforeDeleting(const QList<CleanableItem>& items);
    void walkVisible(const std::function<bool(const CleanableItem&)>& flagFor);
    std::optional<CleanableItem> itemFor(const QString& id) const;

    QPointer<CleanupService> m_service;
    QMetaObject::Connection m_serviceConnection;
    CleanupSortOrder m_sortOrder = CleanupSortOrder::sizeDesc;
    QSet<QUuid> m_backedUp;
    QList<CleanableItem> m_pendingDeletes;
    FolderMove m_move;
    bool m_measuringSelection = false;
    CleanupItemListModel m_model;
    ListFilter<CleanupFilter> m_filter;
};

} // namespace kv
