#pragma once

#include "Apps/AppInfo.h"
#include "Apps/DpkgDatabase.h"
#include "Apps/InstalledApps.h"
#include "Platform/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kv {
class PermissionService;
}

// Removing an application and the leftovers the user kept checked. Each
// operation removes the application first; when that fails nothing else is
// touched and the reason comes back. Synchronous: call them off the main
// thread. The demo guard is asked by the caller.
namespace kv::Uninstall {

// Moves a listed leftover to the Trash: only the entry listed, reached the
// way it was listed, else a refusal that names it.
using TrashFunction = std::function<Result<QString, QString>(const ListedItem& item)>;
// The freedesktop Trash.
TrashFunction systemTrash();

struct Outcome {
    bool appRemoved = false;
    qint64 freed = 0;          // the application's size once it is gone, plus each leftover trashed
    QStringList failures;      // "<name>: <reason>" for each leftover that stayed
    QString error;             // why the application was not removed; empty when it was
};

// The reason given while the application runs.
QString runningMessage();

// "Move to Trash": the AppImage or folder, then the leftovers.
Outcome moveToTrash(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers, bool running,
                    const TrashFunction& trash);

// Why an application's item must not be removed with administrator rights:
// only a real folder or file (not a link) directly inside an application
// root, and never while the application runs. Nothing when it may be.
std::optional<QString> adminRefusal(const Apps::AppInfo& app, const QStringList& roots, bool running);

// Deletes the application's item for good as administrator (pkexec), then
// trashes the leftovers with the user's own rights.
Outcome deleteWithAdminPrivileges(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers,
                                  const QStringList& roots, bool running, const PermissionService& permissions,
                                  const TrashFunction& trash);

// "flatpak uninstall" for the application's installation, then the leftovers.
QStringList flatpakUninstallArguments(const Apps::AppInfo& app);
Outcome uninstallFlatpak(const Apps::AppInfo& app, const QList<Apps::AssociatedFile>& leftovers, bool running,
                         const CommandRunner& runner, const TrashFunction& trash);

// What apt would remove with the application's package, from a simulated
// run; refused when that touches a package the system needs.
struct PackagePlan {
    QStringList packages;
    qint64 bytes = 0;   // the installed sizes of the packages together
    QString error;
};
QStringList parseSimulatedRemovals(const QByteArray& aptOutput);
PackagePlan planPackageRemoval(const Apps::AppInfo& app, const CommandRunner& runner,
                               const QHash<QString, Dpkg::Package>& installed);
// The confirmation text that lists the packages of a plan.
QString packageConfirmation(const PackagePlan& plan);

// Removes the planned packages with apt-get as administrator, then
// trashes the leftovers. `aptGet` is the program pkexec runs
// (AdminRemoval::aptGetProgram() in the application); empty: nothing runs.
Outcome removePackages(const Apps::AppInfo& app, const PackagePlan& plan, const QList<Apps::AssociatedFile>& leftovers,
                       bool running, const CommandRunner& runner, const TrashFunction& trash, const QString& aptGet);

} // namespace kv::Uninstall
