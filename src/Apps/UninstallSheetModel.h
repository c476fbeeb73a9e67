#pragma once

#include "Apps/AppInfo.h"
#include "Apps/AppScannerService.h"
#include "Apps/AppUninstall.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>

namespace kv {

class PermissionService;
class SessionStatsService;

// The uninstall sheet of one application: its leftovers with their check
// boxes, the running state (checked every second), the total to remove, and
// the removal flows. Removals run off the main thread; the sheet stays open
// with the reason when the application itself could not be removed.
class UninstallSheetModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(kv::AppScannerService* scanner READ scanner WRITE setScanner NOTIFY scannerChanged)
    Q_PROPERTY(QString appId READ appId WRITE setAppId NOTIFY appChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY appChanged)
    Q_PROPERTY(QString locationText READ locationText NOTIFY appChanged)
    Q_PROPERTY(QString appSizeText READ appSizeText NOTIFY appChanged)
    Q_PROPERTY(QString iconSource READ iconSource NOTIFY appChanged)
    Q_PROPERTY(bool requiresAdmin READ requiresAdmin NOTIFY appChanged)
    Q_PROPERTY(QString advice READ advice NOTIFY appChanged)
    Q_PROPERTY(QString adviceTitle READ adviceTitle NOTIFY appChanged)
    Q_PROPERTY(QString adviceText READ adviceText NOTIFY appChanged)
    Q_PROPERTY(bool showMoveToTrash READ showMoveToTrash NOTIFY appChanged)
    Q_PROPERTY(QString moveToTrashText READ moveToTrashText NOTIFY appChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY stateChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(QString busyText READ busyText NOTIFY stateChanged)
    Q_PROPERTY(bool uninstallerLaunched READ uninstallerLaunched NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool showPackageConfirm READ showPackageConfirm WRITE setShowPackageConfirm NOTIFY stateChanged)
    Q_PROPERTY(QString packageConfirmText READ packageConfirmText NOTIFY stateChanged)
    Q_PROPERTY(QString totalSizeText READ totalSizeText NOTIFY selectionChanged)
public:
    enum Role {
        FileNameRole = Qt::UserRole + 1, CategoryRole, IsUserDataRole, SizeTextRole, CheckedRole, PathRole, FolderRole,
        IsFolderRole
    };

    // The services the sheet uses, none of them owned.
    struct Services {
        const PermissionService* permissions = nullptr;
        SessionStatsService* stats = nullptr;
        // The process-wide instances, as the window's sheet uses them.
        static Services shared();
    };
    explicit UninstallSheetModel(QObject* parent = nullptr);
    UninstallSheetModel(const Services& services, QObject* parent);
    ~UninstallSheetModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AppScannerService* scanner() const { return m_scanner; }
    void setScanner(AppScannerService* scanner);
    QString appId() const { return m_app ? m_app->id.toString(QUuid::WithoutBraces) : QString(); }
    // Opens the sheet for one of the scanner's applications: a fresh state,
    // the running test and a new leftover search.
    void setAppId(const QString& id);
    void open(const Apps::AppInfo& app);

    const std::optional<Apps::AppInfo>& app() const { return m_app; }
    QString appName() const { return m_app ? m_app->name : QString(); }
    QString locationText() const;
    QString appSizeText() const;
    QString iconSource() const;
    bool requiresAdmin() const { return m_app && m_app->requiresAdminToDelete; }
    // "uninstaller", "appStore", "standard", "flatpak" or "debian"; empty for
    // an application only an administrator may remove, which the header's
    // administrator box already offers.
    QString advice() const;
    QString adviceTitle() const;
    QString adviceText() const;
    // A Debian package goes through apt-get, and an application folder or
    // AppImage that the user may not move only with the administrator's
    // password: for them the Trash is not offered, since it could only fail.
    bool showMoveToTrash() const
    {
        return m_app && m_app->kind != Apps::AppKind::debian && !adminOnly();
    }
    QString moveToTrashText() const;
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool isRunning() const { return m_isRunning; }
    bool isBusy() const { return !m_busyText.isEmpty(); }
    QString busyText() const { return m_busyText; }
    bool uninstallerLaunched() const { return m_uninstallerLaunched; }
    QString errorMessage() const { return m_errorMessage; }
    bool showPackageConfirm() const { return m_showPackageConfirm; }
    void setShowPackageConfirm(bool on);
    QString packageConfirmText() const { return Uninstall::packageConfirmation(m_plan); }
    qint64 totalSize() const;
    QString totalSizeText() const;
    const QList<Apps::AssociatedFile>& leftovers() const { return m_leftovers; }
    QList<Apps::AssociatedFile> selectedLeftovers() const;

    Q_INVOKABLE void setChecked(int row, bool checked);
    Q_INVOKABLE void performUninstall();
    // The administrator's removal: a Debian package's first works out what
    // apt would take with it, for the user to confirm (confirmPackageRemoval);
    // any other application's item is deleted as administrator at once.
    Q_INVOKABLE void removeAsAdministrator();
    Q_INVOKABLE void confirmPackageRemoval();
    Q_INVOKABLE void launchUninstaller();
    Q_INVOKABLE void refreshListAndClose();
    Q_INVOKABLE void close();

    // Test seams: where removed items go, and who removes as administrator.
    void setTrashFunction(Uninstall::TrashFunction trash) { m_trash = std::move(trash); }
    // The program pkexec runs to remove packages; empty: the installed one
    // (AdminRemoval::aptGetProgram()).
    void setAptGetProgram(QString program) { m_aptGet = std::move(program); }

signals:
    void scannerChanged();
    void appChanged();
    void stateChanged();
    void selectionChanged();
    void closeRequested();
    // The application went but some leftovers stayed (one no longer the
    // item listed is refused): the message names each and says why. Sent
    // just before closeRequested, for the screen to show.
    void leftoversStayed(const QString& message);

private:
    bool adminOnly() const { return m_app && m_app->kind == Apps::AppKind::bundle && m_app->requiresAdminToDelete; }
    // What apt would remove with the package, shown for confirmation.
    void checkPackageRemoval();
    void deleteAsAdministrator();
    void refreshRunning();
    void runRemoval(const QString& busyText, std::function<Uninstall::Outcome()> work);
    void finish(const Uninstall::Outcome& outcome);
    void setError(const QString& message);

    QPointer<AppScannerService> m_scanner;
    std::optional<Apps::AppInfo> m_app;
    QList<Apps::AssociatedFile> m_leftovers;
    QSet<QUuid> m_selected;
    bool m_isAnalyzing = false;
    bool m_isRunning = false;
    bool m_uninstallerLaunched = false;
    bool m_showPackageConfirm = false;
    QString m_busyText;
    QString m_errorMessage;
    Uninstall::PackagePlan m_plan;
    Latest m_session;   // a newer open() makes late results of an older one void
    QTimer m_runningTimer;
    Uninstall::TrashFunction m_trash;
    QString m_aptGet;
    Services m_services;
};

} // namespace kv
