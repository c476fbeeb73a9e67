/*
 * Holds the listed drives and a set of selected mount paths, and turns that set into search
 * scopes. watch lists the drives at once and ties discoverDrives to later mount changes. Listing
 * and toggling both end in drivesChanged, which has QML read the list again.
 */
#include "ImportantItems/ImportantItemsDrives.h"

#include "Platform/MountWatcher.h"

namespace kv {

ImportantItemsDrives::ImportantItemsDrives(QObject* parent) : ImportantItemsDrives(MountWatcher::shared(), parent) {}

ImportantItemsDrives::ImportantItemsDrives(MountWatcher& mounts, QObject* parent)
    : QObject(parent), m_mounts(mounts), m_driveSource(&DriveDiscovery::discover)
{
}

QVariantList ImportantItemsDrives::availableDriveList() const
{
    QVariantList out;
    for (const FinderDrive& d : m_drives)
        out << QVariantMap{{"name", d.name},
                           {"mountPath", d.mountPath},
                           {"isMainDrive", d.isMainDrive},
                           {"totalSize", double(d.totalSize)},
                           {"selected", m_selectedDrives.contains(d.mountPath)}};
    return out;
}

std::optional<QStringList> ImportantItemsDrives::searchScopes() const
{
    if (m_selectedDrives.isEmpty())
        return std::nullopt;
    // A QSet has no fixed order, so the paths are sorted before the scopes are made.
    QStringList paths(m_selectedDrives.begin(), m_selectedDrives.end());
    paths.sort();
    QStringList scopes;
    for (const QString& p : paths)
        scopes << DriveDiscovery::searchScope(p);
    scopes.removeDuplicates();
    return scopes;
}

void ImportantItemsDrives::watch()
{
    discoverDrives();
    // A second call lists the drives again but must not connect again, or each mount change would
    // run discoverDrives twice.
    if (m_watching)
        return;
    m_watching = true;
    connect(&m_mounts, &MountWatcher::mountsChanged, this, &ImportantItemsDrives::discoverDrives);
}

void ImportantItemsDrives::discoverDrives()
{
    m_drives = m_driveSource();
    // A default is chosen only when nothing is selected; an existing selection is left as it is.
    if (m_selectedDrives.isEmpty() && !m_drives.isEmpty())
        m_selectedDrives.insert(m_drives.first().mountPath);
    emit drivesChanged();
}

void ImportantItemsDrives::toggleDrive(const QString& mountPath)
{
    if (!m_selectedDrives.remove(mountPath))
        m_selectedDrives.insert(mountPath);
    emit drivesChanged();
}

} // namespace kv
