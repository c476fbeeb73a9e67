#pragma once

#include "Apps/AppInfo.h"
#include "Apps/AppScannerService.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

namespace kv {


// The App Manager screen's list: the scanner's applications searched by
// name, filtered and sorted as chosen, one row each.
class AppManagerViewModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(kv::AppScannerService* scanner READ scanner WRITE setScanner NOTIFY scannerChanged)
    Q_PROPERTY(int filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(int sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(QStringList sortLabels READ sortLabels CONSTANT)
    Q_PROPERTY(bool sortAscending READ sortAscending WRITE setSortAscending NOTIFY sortAscendingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
public:
    enum class Filter { all, unused, large };
    enum class Sort { size, name, lastUsed };
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, IconRole, SizeTextRole, IsLargeRole, CategoryRole, VersionRole,
        LastUsedRole, CanUninstallRole, UninstallHelpRole
    };

    explicit AppManagerViewModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AppScannerService* scanner() const { return m_scanner; }
    void setScanner(AppScannerService* scanner);
    int filterMode() const { return static_cast<int>(m_filter); }
    void setFilterMode(int mode);
    static QStringList filterLabels();
    int sortOrder() const { return static_cast<int>(m_sort); }
    void setSortOrder(int order);
    static QStringList sortLabels();
    bool sortAscending() const { return m_ascending; }
    void setSortAscending(bool on);
    QString searchText() const { return m_search; }
    void setSearchText(const QString& text);
    int shownCount() const { return static_cast<int>(m_rows.size()); }
    const QList<Apps::AppInfo>& rows() const { return m_rows; }

    // Shown: scans when the scanner has nothing yet, and again after each
    // demo switch while shown.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void refresh();
    // The bundle path of the application a row shows (empty for no row), and
    // the row that shows the application at `path` (-1 for none): a rescan
    // makes new records, and the path is what stays the same.
    Q_INVOKABLE QString pathAt(int row) const;
    Q_INVOKABLE int rowOfPath(const QString& path) const;

    // The applications a screen shows for these choices, at `now`.
    static QList<Apps::AppInfo> filtered(const QList<Apps::AppInfo>& apps, const QString& search, Filter filter,
                                         Sort sort, bool ascending, const QDateTime& now);
    static QString lastUsedText(const Apps::AppInfo& app, const QDateTime& now);
    // The image source of an application's icon.
    static QString iconSource(const QString& iconName);

signals:
    void scannerChanged();
    void filterModeChanged();
    void sortOrderChanged();
    void sortAscendingChanged();
    void searchTextChanged();
    void shownChanged();
    // The list should show its first row (after a new filter or sort key).
    void scrollToTopRequested();

private:
    void rebuild(bool scrollToTop = false);

    QPointer<AppScannerService> m_scanner;
    QMetaObject::Connection m_appsConnection;
    Filter m_filter = Filter::all;
    Sort m_sort = Sort::size;
    bool m_ascending = false;
    QString m_search;
    QList<Apps::AppInfo> m_rows;
    bool m_shown = false;
};

} // namespace kv
