/*
 * Holds the state of one application's uninstall sheet and carries out its removal. open() resets
 * everything and starts the leftover search, whose result fills the rows and the initial
 * selection. A removal copies what it needs on the calling thread, works in the background through
 * runRemoval() and comes back to finish(), which closes the sheet or shows the error. A Debian
 * package takes two steps: a plan is made first, and confirmPackageRemoval() acts on it. Tickets
 * from m_session keep late results for an earlier application out of the current sheet, and a
 * non-empty m_busyText blocks a second removal.
 */
#include "Apps/UninstallSheetModel.h"

#include "Services/PermissionService.h"
#include "Services/SessionStatsService.h"
#include "Apps/AppManagerViewModel.h"
#include "Apps/AppScannerService.h"
#include "Apps/Leftovers.h"
#include "Demo/DemoMode.h"
#include "Platform/AdminRemoval.h"
#include "Platform/Background.h"
#include "Format/ByteFormat.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Platform/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace kv {

UninstallSheetModel::Services UninstallSheetModel::Services::shared()
{
    return Services{&PermissionService::shared(), &SessionStatsService::shared()};
}

UninstallSheetModel::UninstallSheetModel(QObject* parent) : UninstallSheetModel(Services::shared(), parent) {}

UninstallSheetModel::UninstallSheetModel(const Services& services, QObject* parent)
    : QAbstractListModel(parent), m_services(services)
{
    // The timer is only configured here; open() starts it, and finish() or close() stops it.
    m_runningTimer.setInterval(1000);
    connect(&m_runningTimer, &QTimer::timeout, this, &UninstallSheetModel::refreshRunning);
}

UninstallSheetModel::~UninstallSheetModel() = default;

int UninstallSheetModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_leftovers.size());
}

QVariant UninstallSheetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_leftovers.size())
        return {};
    const Apps::AssociatedFile& f = m_leftovers.at(index.row());
    switch (role) {
    case FileNameRole: return QFileInfo(f.path).fileName();
    case CategoryRole: return f.category;
    case IsUserDataRole: return Apps::isUserDataCategory(f.category);
    case SizeTextRole: return ByteFormat::file(f.size);
    // The selection is a set of ids kept apart from the files, so changing a check box leaves
    // m_leftovers untouched.
    case CheckedRole: return m_selected.contains(f.id);
    case PathRole: return f.path;
    case IsFolderRole: return f.isFolder;
    case FolderRole: {
        // Two folders can share a category (~/.local/share and ~/.config):
        // the folder tells same-named leftovers apart.
        return Paths::withTilde(QFileInfo(f.path).absolutePath());
    }
    }
    return {};
}

QHash<int, QByteArray> UninstallSheetModel::roleNames() const
{
    // QML delegates read the rows by these names, so a new role needs an entry here as well as a
    // case in data().
    return {{FileNameRole, "fileName"}, {CategoryRole, "category"}, {IsUserDataRole, "isUserData"},
            {SizeTextRole, "sizeText"}, {CheckedRole, "checked"},   {PathRole, "path"},
            {FolderRole, "folder"},         {IsFolderRole, "isFolder"}};
}

// Set the scanner before the application id: setAppId() does nothing without one, and setting the
// scanner later does not open the application.
void UninstallSheetModel::setScanner(AppScannerService* scanner)
{
    if (m_scanner == scanner)
        return;
    m_scanner = scanner;
    emit scannerChanged();
}

void UninstallSheetModel::setAppId(const QString& id)
{
    if (!m_scanner)
        return;
    // An id the scanner does not know leaves the sheet as it was.
    if (const std::optional<Apps::AppInfo> a = m_scanner->app(QUuid(id)))
        open(*a);
}

void UninstallSheetModel::open(const Apps::AppInfo& app)
{
    // Taking a new ticket makes those of earlier calls stale, so a search or removal still under
    // way for the previous application cannot write into this sheet.
    const Latest::Ticket session = m_session.next();
    beginResetModel();
    m_app = app;
    m_leftovers.clear();
    m_selected.clear();
    endResetModel();
    m_isAnalyzing = true;
    m_uninstallerLaunched = false;
    m_showPackageConfirm = false;
    m_busyText.clear();
    m_errorMessage.clear();
    // A plan left from the previous application would enter this one's total and could be
    // confirmed for the wrong package.
    m_plan = {};
    emit appChanged();
    refreshRunning();
    emit stateChanged();
    emit selectionChanged();
    m_runningTimer.start();

    if (!m_scanner)
        return;
    // The search may finish after the sheet is destroyed, so the callback holds a guarded pointer
    // and tests it before anything else.
    QPointer<UninstallSheetModel> self(this);
    m_scanner->findLeftovers(app, [self, session](QList<Apps::AssociatedFile> found) {
        if (!self || !session.isCurrent())
            return;
        // The selection is filled before the reset ends, so views that reload the rows find the
        // right check marks at once.
        self->beginResetModel();
        self->m_leftovers = std::move(found);
        for (const Apps::AssociatedFile& f : std::as_const(self->m_leftovers))
            if (Leftovers::startsSelected(f))
                self->m_selected.insert(f.id);
        self->endResetModel();
        self->m_isAnalyzing = false;
        emit self->stateChanged();
        emit self->selectionChanged();
    });
}

QString UninstallSheetModel::locationText() const
{
    if (!m_app)
        return {};
    if (m_app->kind == Apps::AppKind::debian)
        return QStringLiteral("Debian package: ") + m_app->packageName;
    return m_app->path;
}

QString UninstallSheetModel::appSizeText() const { return m_app ? ByteFormat::file(m_app->size) : QString(); }

QString UninstallSheetModel::iconSource() const
{
    return m_app ? AppManagerViewModel::iconSource(m_app->iconName) : QString();
}

// The order of the tests decides. A bundle with its own uninstaller gets "uninstaller" even when
// it needs an administrator; without one it gets the empty text. A Debian package is not covered
// by adminOnly(), so it still reaches "debian".
QString UninstallSheetModel::advice() const
{
    if (!m_app)
        return {};
    if (m_app->uninstallerPath)
        return QStringLiteral("uninstaller");
    if (adminOnly())
        return {};
    if (m_app->isAppStoreApp)
        return QStringLiteral("appStore");
    if (m_app->kind == Apps::AppKind::flatpak)
        return QStringLiteral("flatpak");
    if (m_app->kind == Apps::AppKind::debian)
        return QStringLiteral("debian");
    return QStringLiteral("standard");
}

// Title and text follow advice() rather than the application's kind, so a Flatpak application with
// an uninstaller of its own gets neither.
QString UninstallSheetModel::adviceTitle() const
{
    const QString a = advice();
    if (a == QLatin1String("flatpak"))
        return QStringLiteral("Flatpak Application");
    if (a == QLatin1String("debian"))
        return QStringLiteral("Debian Package");
    return {};
}

QString UninstallSheetModel::adviceText() const
{
    const QString a = advice();
    if (a == QLatin1String("flatpak"))
        return QStringLiteral("This app was installed with Flatpak. It is removed with flatpak uninstall and does "
                              "not go to the Trash; its data stays unless you check it above.");
    if (a == QLatin1String("debian"))
        return QStringLiteral("This app belongs to the Debian package %1. It is removed with apt-get and cannot be "
                              "restored from the Trash.")
            .arg(m_app->packageName);
    return {};
}

QString UninstallSheetModel::moveToTrashText() const
{
    return m_app && m_app->kind == Apps::AppKind::flatpak ? QStringLiteral("Uninstall with Flatpak")
                                                    : QStringLiteral("Move to Trash");
}

void UninstallSheetModel::setShowPackageConfirm(bool on)
{
    if (m_showPackageConfirm == on)
        return;
    m_showPackageConfirm = on;
    emit stateChanged();
}

// The plan's bytes replace the application's size rather than adding to it, and the larger of the
// two counts. With an application of 50 MB, a plan of 80 MB and 5 MB of checked leftovers the
// total is 85 MB; with a plan of 30 MB it is 55 MB.
qint64 UninstallSheetModel::totalSize() const
{
    if (!m_app)
        return 0;
    // Once apt has said what goes with the package, the total counts it all.
    qint64 total = m_plan.packages.isEmpty() ? m_app->size : qMax(m_app->size, m_plan.bytes);
    for (const Apps::AssociatedFile& f : m_leftovers)
        if (m_selected.contains(f.id))
            total += f.size;
    return total;
}

QString UninstallSheetModel::totalSizeText() const { return ByteFormat::file(totalSize()); }

QList<Apps::AssociatedFile> UninstallSheetModel::selectedLeftovers() const
{
    QList<Apps::AssociatedFile> out;
    for (const Apps::AssociatedFile& f : m_leftovers)
        if (m_selected.contains(f.id))
            out << f;
    return out;
}

void UninstallSheetModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_leftovers.size())
        return;
    const QUuid id = m_leftovers.at(row).id;
    // Setting the state a row already has sends no signals, which keeps a bound check box from
    // triggering itself again.
    if (m_selected.contains(id) == checked)
        return;
    if (checked)
        m_selected.insert(id);
    else
        m_selected.remove(id);
    // dataChanged redraws the one check box; selectionChanged updates the total, which is not part
    // of any row.
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {CheckedRole});
    emit selectionChanged();
}

// Runs on every timer tick, so it signals only when the answer changes. Without an application or
// a scanner the answer is "not running".
void UninstallSheetModel::refreshRunning()
{
    const bool running = m_app && m_scanner && m_scanner->isAppRunning(*m_app);
    if (running == m_isRunning)
        return;
    m_isRunning = running;
    emit stateChanged();
}

void UninstallSheetModel::setError(const QString& message)
{
    m_errorMessage = message;
    emit stateChanged();
}

// Common path of the removals. `work` runs off the main thread and may outlive the sheet, so it
// must capture copies and not `this`. Setting the busy text first is what makes isBusy() turn down
// further requests until finish() clears it.
void UninstallSheetModel::runRemoval(const QString& busyText, std::function<Uninstall::Outcome()> work)
{
    m_busyText = busyText;
    m_errorMessage.clear();
    emit stateChanged();
    // The current ticket is taken, not a new one: the removal belongs to the sheet as it is open
    // now. If another application is opened meanwhile, the statistics are still recorded but
    // finish() is skipped.
    const Latest::Ticket session = m_session.current();
    QPointer<UninstallSheetModel> self(this);
    // What was removed counts even when the screen has gone meanwhile: the
    // result goes to the application, not to this model.
    runInBackground(QCoreApplication::instance(), std::move(work),
                    [self, session, stats = m_services.stats](const Uninstall::Outcome& outcome) {
        // An application can be removed with nothing measured as freed. That adds no deletion to
        // the statistics, but the disk usage display is still told to refresh.
        if (outcome.appRemoved) {
            if (outcome.freed > 0)
                stats->recordDeletion(outcome.freed);
            NotificationCenter::defaultCenter().post(Notifications::diskUsageChanged);
        }
        if (self && session.isCurrent())
            self->finish(outcome);
    });
}

// Ends a removal on the main thread. If the application stayed, the sheet remains open with the
// reason and the timer keeps running, so the user can try again. Otherwise the list is rescanned,
// any leftovers that stayed are reported, and the sheet asks to be closed last.
void UninstallSheetModel::finish(const Uninstall::Outcome& outcome)
{
    // Cleared before setError(), whose single stateChanged then shows the sheet idle and the
    // message together.
    m_busyText.clear();
    if (!outcome.appRemoved) {
        setError(outcome.error);
        return;
    }
    emit stateChanged();
    m_runningTimer.stop();
    if (m_scanner)
        m_scanner->scanApps();
    // All values go into one arg() call, which replaces the markers in a single pass, so a "%2"
    // inside an application's name stays as text. Two failures read "2 leftovers stayed", one
    // reads "one leftover stayed".
    if (!outcome.failures.isEmpty())
        emit leftoversStayed(QStringLiteral("%1 was removed, but %2 stayed:\n\n• %3")
                                 .arg(appName(),
                                      outcome.failures.size() == 1 ? QStringLiteral("one leftover")
                                                                   : QStringLiteral("%1 leftovers").arg(outcome.failures.size()),
                                      outcome.failures.join(QStringLiteral("\n• "))));
    emit closeRequested();
}

void UninstallSheetModel::performUninstall()
{
    // While the search runs the selection is still empty, so a removal started now would pass over
    // the leftovers.
    if (!m_app || isBusy() || m_isAnalyzing)
        return;
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Uninstall App")))
        return;
    // showMoveToTrash() already hides the button in this case and the next; the tests here also
    // cover a direct call.
    if (m_app->kind == Apps::AppKind::debian) {
        setError(QStringLiteral("A Debian package is removed with the administrator password."));
        return;
    }
    if (adminOnly()) {
        setError(QStringLiteral("This app can only be removed with the administrator password."));
        return;
    }
    // Copies for the worker: the members may change on the main thread while it runs, for example
    // when another application is opened.
    const Apps::AppInfo app = *m_app;
    const QList<Apps::AssociatedFile> chosen = selectedLeftovers();
    const Uninstall::TrashFunction trash = m_trash ? m_trash : Uninstall::systemTrash();
    const CommandRunner runner = m_scanner ? m_scanner->commandRunner() : systemCommandRunner();
    runRemoval(QStringLiteral("Removing %1…").arg(app.name), [app, chosen, trash, runner] {
        // Tested again just before the removal, since m_isRunning can be a second old. The lookup
        // by pid lets a sandboxed Flatpak process be recognised.
        const bool running = InstalledApps::isRunning(app, RunningProcesses::list(),
                                                     [](int pid) { return RunningProcesses::flatpakAppId(pid); });
        if (app.kind == Apps::AppKind::flatpak)
            return Uninstall::uninstallFlatpak(app, chosen, running, runner, trash);
        return Uninstall::moveToTrash(app, chosen, running, trash);
    });
}

void UninstallSheetModel::removeAsAdministrator()
{
    if (!m_app || isBusy() || m_isAnalyzing)
        return;
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Uninstall App (Admin)")))
        return;
    if (m_app->kind == Apps::AppKind::debian)
        checkPackageRemoval();
    else
        deleteAsAdministrator();
}

// First step of a package removal. It does not use runRemoval(), as there is no outcome to record:
// the result is a plan for confirmPackageRemoval(). The busy text is set all the same, so that no
// removal starts during the check.
void UninstallSheetModel::checkPackageRemoval()
{
    const Apps::AppInfo app = *m_app;
    const CommandRunner runner = m_scanner ? m_scanner->commandRunner() : systemCommandRunner();
    const AppLocations where = m_scanner ? m_scanner->locations() : AppLocations::current();
    // Nothing changes here: the user confirms the list first.
    m_busyText = QStringLiteral("Checking what apt-get would remove…");
    m_errorMessage.clear();
    emit stateChanged();
    runInBackground(
        this,
        [app, runner, where] {
            return Uninstall::planPackageRemoval(app, runner, Dpkg::readStatus(where.dpkgDir));
        },
        m_session.current().ifCurrent([this](const Uninstall::PackagePlan& plan) {
            m_busyText.clear();
            if (!plan.error.isEmpty()) {
                setError(plan.error);
                return;
            }
            // The plan is stored before the signals, because the confirmation text and the total
            // are both computed from it. That is also why selectionChanged follows although no
            // check box changed.
            m_plan = plan;
            m_showPackageConfirm = true;
            emit stateChanged();
            emit selectionChanged();
        }));
}

void UninstallSheetModel::deleteAsAdministrator()
{
    const Apps::AppInfo app = *m_app;
    const AppLocations where = m_scanner ? m_scanner->locations() : AppLocations::current();
    const QList<Apps::AssociatedFile> chosen = selectedLeftovers();
    const Uninstall::TrashFunction trash = m_trash ? m_trash : Uninstall::systemTrash();
    // The worker uses this service through a plain pointer, so it must outlive the removal, even
    // if the sheet does not.
    const PermissionService* permissions = m_services.permissions;
    runRemoval(QStringLiteral("Waiting for the administrator password…"), [app, chosen, where, permissions, trash] {
        const bool running = InstalledApps::isRunning(app, RunningProcesses::list(), {});
        return Uninstall::deleteWithAdminPrivileges(app, chosen, where.appRoots, running, *permissions, trash);
    });
}

// Second step of a package removal. The question is closed first, whatever follows, and without a
// plan from checkPackageRemoval() nothing happens. The leftovers are read here and not with the
// plan, so check boxes changed in between count.
void UninstallSheetModel::confirmPackageRemoval()
{
    setShowPackageConfirm(false);
    if (!m_app || isBusy() || m_plan.packages.isEmpty())
        return;
    if (!DemoSafe::allowDestructiveAction(QStringLiteral("Uninstall App (Admin)")))
        return;
    const Apps::AppInfo app = *m_app;
    const Uninstall::PackagePlan plan = m_plan;
    const QList<Apps::AssociatedFile> chosen = selectedLeftovers();
    const Uninstall::TrashFunction trash = m_trash ? m_trash : Uninstall::systemTrash();
    const CommandRunner runner = m_scanner ? m_scanner->commandRunner() : systemCommandRunner();
    const QString chosenAptGet = m_aptGet;
    runRemoval(QStringLiteral("Waiting for the administrator password…"), [app, plan, chosen, runner, trash,
                                                                          chosenAptGet] {
        const bool running = InstalledApps::isRunning(app, RunningProcesses::list(), {});
        // A program set through setAptGetProgram() wins; otherwise the installed one is looked up
        // in the worker.
        const QString aptGet = chosenAptGet.isEmpty() ? AdminRemoval::aptGetProgram() : chosenAptGet;
        return Uninstall::removePackages(app, plan, chosen, running, runner, trash, aptGet);
    });
}

void UninstallSheetModel::launchUninstaller()
{
    if (!m_app || !m_app->uninstallerPath)
        return;
    const QString path = *m_app->uninstallerPath;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("sh") || ext == QLatin1String("tool") || ext == QLatin1String("command")) {
        // Scripts run in a terminal window, where they can ask their questions.
        const QString terminal = findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty()) {
            setError(QStringLiteral("No terminal program was found to run the uninstaller."));
            return;
        }
        QStringList args{QStringLiteral("-e")};
        // A script without the executable bit cannot be started directly, so sh is given its path:
        // "-e sh /opt/app/uninstall.sh" instead of "-e /opt/app/uninstall.sh".
        if (!QFileInfo(path).isExecutable())
            args << QStringLiteral("sh");
        args << path;
        startDetachedProcess(terminal, args, QFileInfo(path).absolutePath());
    } else {
        Workspace::openFile(path);
    }
    // The uninstaller runs on its own and its end is not reported here, so the application list is
    // brought up to date through refreshListAndClose().
    m_uninstallerLaunched = true;
    emit stateChanged();
}

void UninstallSheetModel::refreshListAndClose()
{
    if (m_scanner)
        m_scanner->scanApps();
    close();
}

// Stops the running test and asks the screen to close. A removal under way is not cancelled, and
// its result is still recorded.
void UninstallSheetModel::close()
{
    m_runningTimer.stop();
    emit closeRequested();
}

} // namespace kv
