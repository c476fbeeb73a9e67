#pragma once

#include "Files/ListedItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// The records of installed applications. They live in kv::Apps because
// kv::AppInfo names this program's own build facts (Platform/AppInfo.h).
namespace kv {

// Display categories that win over what an application declares.
struct CategoryOverrides {
    static const QHash<QString, QString>& valid();
};

namespace Apps {

// How an application came onto the machine, which decides how it leaves.
enum class AppKind {
    bundle,    // an AppImage or a self-contained folder in an application root: moved to the Trash
    flatpak,   // removed with "flatpak uninstall"
    debian,    // a Debian package: removed with apt-get, as administrator
    demo,      // a fictitious record of the demo list
};

// One leftover of an application: a file or folder in the user's data,
// configuration, cache or state folders.
struct AssociatedFile {
    QUuid id = QUuid::createUuid();
    QString path;
    qint64 size = 0;        // allocated bytes, the item itself included
    QString category;       // "Caches", "Application Support" …
    bool matchedByName = false;   // found by the display name, not an identifier
    bool isFolder = false;        // a real folder, not a link to one
    ListedItem listed;            // the entry found: what the uninstall trashes
};

// One installed application.
struct AppInfo {
    QUuid id = QUuid::createUuid();
    QString name;
    QString path;               // the item that is removed (AppImage, folder, installation folder)
    QString bundleID;           // desktop-file id, Flatpak application id, or the AppImage's own name
    qint64 size = 0;            // allocated bytes
    std::optional<QDateTime> lastUsedDate;
    QString iconName;           // icon-theme name or absolute image path
    bool isSystemApp = false;   // managed by the system's package manager
    std::optional<QString> version;
    std::optional<QString> category;
    std::optional<QString> uninstallerPath;
    bool isAppStoreApp = false;
    bool requiresAdminToDelete = false;
    QList<AssociatedFile> associatedFiles;

    AppKind kind = AppKind::bundle;
    QString packageName;        // Debian package
    QString installation;       // Flatpak installation: "user", "system" or a named one
    bool isProtected = false;   // Essential or Priority required: never offered for removal
    // Executables whose running process means the application is running;
    // a path ending in "/" stands for everything below that folder.
    QStringList executables;

    bool operator==(const AppInfo& o) const { return id == o.id; }
};

// The eleven fictitious applications shown while demo data is active, dated
// against `now`, in their fixed order.
QList<AppInfo> demoApps(const QDateTime& now);

// The category badge of a row: the override for the application's identifier
// while the application is still on disk, else its declared category with
// "public.app-category." removed and each word capitalised; empty for none.
QString displayCategory(const AppInfo& app);

// Leftovers in these categories hold the user's own data and start unchecked.
bool isUserDataCategory(const QString& category);

} // namespace Apps

} // namespace kv
