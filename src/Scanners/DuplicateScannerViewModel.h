#pragma once

#include "Controls/ListFilter.h"
#include "Platform/SettingsKeys.h"
#include "Scanners/DuplicateService.h"


#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

namespace kv {



enum class DupSortOrder { size, type };

// The name filter of the Duplicate Finder: a group is kept when any of its
// files' names holds `text` (either case), or, with `exclude`, when none does.
struct DuplicateNameFilter {
    QString text;
    bool exclude = false;
};

// The groups the Duplicate Finder shows, each with what its card draws.
class DuplicateGroupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, TypeIconRole, TypeLabelRole, TypeColorRole, CopiesTextRole, WastedTextRole,
        GroupNameRole, IsExpandedRole, FilesRole, IsPendingRole, PendingProgressRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DuplicateGroup>& rows() const { return m_rows; }
    // `pending`: groups whose action has not landed, with its progress.
    void update(const QList<DuplicateGroup>& rows, const QSet<QUuid>& expanded,
                const QHash<QUuid, double>& pending = {});

private:
    QList<DuplicateGroup> m_rows;
    QSet<QUuid> m_expanded;
    QHash<QUuid, double> m_pending;
};

// The state and logic of the Duplicate Finder screen: folder, minimum size,
// the name filter and saved filters, the order of the groups, which cards
// are open, and the card actions on the shared duplicate service.
// The base is named in full: the QML type registrar looks it up by that name.
class DuplicateScannerViewModel : public kv::FilterBarViewModel {
    Q_OBJECT
    Q_PROPERTY(QString scanPath READ scanPath NOTIFY scanPathChanged)
    Q_PROPERTY(QString scanPathDisplay READ scanPathDisplay NOTIFY scanPathChanged)
    Q_PROPERTY(int minSizeMB READ minSizeMB WRITE setMinSizeMB NOTIFY minSizeChanged)
    Q_PROPERTY(int sortOrder READ sortOrderIndex WRITE setSortOrderIndex NOTIFY sortOrderChanged)
    Q_PROPERTY(QAbstractListModel* groups READ groupsModel CONSTANT)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY groupsChanged)
    Q_PROPERTY(QString idleText READ idleText NOTIFY idleTextChanged)
public:
    static inline const QString& savedFiltersKey = SettingsKeys::savedDuplicateFilters;

    explicit DuplicateScannerViewModel(QObject* parent = nullptr);
    // Tests hand in a service of their own; the screen uses the shared one.
    void setService(DuplicateService* service);
    DuplicateService* service() const { return m_service; }


    QString scanPath() const { return m_scanPath; }
    QString scanPathDisplay() const;
    int minSizeMB() const { return m_minSizeMB; }
    void setMinSizeMB(int mb);
    DupSortOrder sortOrder() const { return m_sortOrder; }
    int sortOrderIndex() const { return int(m_sortOrder); }
    void setSortOrderIndex(int index);

    DuplicateGroupListModel* groupsModel() { return &m_model; }
    bool hasGroups() const { return m_service && !m_service->duplicateGroups().isEmpty(); }
    // The service's status, or the prompt before any scan.
    QString idleText() const;
    // The service's groups filtered by file name and ordered.
    QList<DuplicateGroup> sortedGroups() const;
    const QSet<QUuid>& expandedGroups() const { return m_expanded; }

    Q_INVOKABLE void chooseFolder(const QString& pathOrUrl);
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void appear();
    Q_INVOKABLE void toggleExpanded(const QString& groupId);

    // Card actions. A trash that leaves files behind asks for the alert.
    // Keep Newest and Delete All land later; the card shows them pending and
    // a second click meanwhile does nothing.
    Q_INVOKABLE void keepNewest(const QString& groupId);
    Q_INVOKABLE void deleteAll(const QString& groupId);
    Q_INVOKABLE void deleteFile(const QString& groupId, const QString& fileId);
    Q_INVOKABLE void ignoreGroup(const QString& groupId);
    Q_INVOKABLE void dismissGroup(const QString& groupId);

    Q_INVOKABLE void quickLook(const QString& path) const;
    Q_INVOKABLE void reveal(const QString& path) const;

signals:
    void scanPathChanged();
    void minSizeChanged();
    void sortOrderChanged();
    void groupsChanged();
    void idleTextChanged();
    void trashFailed(const QString& title, const QString& message);

private:
    void rebuild();
    void groupsPublished();
    void afterTrash(const TrashOutcome& outcome);
    std::optional<DuplicateGroup> groupFor(const QString& id) const;

    QPointer<DuplicateService> m_service;
    QList<QMetaObject::Connection> m_serviceConnections;
    QString m_scanPath;
    int m_minSizeMB = 1;
    DupSortOrder m_sortOrder = DupSortOrder::size;
    QSet<QUuid> m_expanded;
    qsizetype m_lastGroupCount = 0;
    DuplicateGroupListModel m_model;
    ListFilter<DuplicateNameFilter> m_filter;
};

} // namespace kv
