/*
 * Lists the drives that can serve as link target and keeps track of the chosen one. A scan
 * collects drive facts, in the background for this computer or directly from the demo profile, and
 * apply() takes over the result and may propose a target. The choice lives in Settings for a real
 * list and in a member for a demo list, so picking a demo drive through choose() does not change
 * the user's stored target. Changes of mounts or of the demo state scan again once a first scan
 * has been asked for.
 */
#include "Settings/TetherfoldConfigViewModel.h"

#include "Platform/MountWatcher.h"

#include "Demo/DemoDataService.h"

#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/Settings.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace kv {

TetherfoldConfigViewModel::Services TetherfoldConfigViewModel::Services::shared() { return Services{&MountWatcher::shared()}; }

TetherfoldConfigViewModel::TetherfoldConfigViewModel(QObject* parent)
    : TetherfoldConfigViewModel(Services::shared(), parent)
{
}

TetherfoldConfigViewModel::TetherfoldConfigViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    connect(&Settings::shared(), &Settings::tetherfoldEnabledChanged, this, &TetherfoldConfigViewModel::settingsChanged);
    // The list follows the demo gate while the step shows.
    connect(&DemoDataService::shared(), &DemoDataService::demoStateChanged, this, [this] {
        if (m_scannedOnce)
            scanForDrives();
    });
    connect(&Settings::shared(), &Settings::tetherfoldTargetChanged, this, &TetherfoldConfigViewModel::settingsChanged);
}

bool TetherfoldConfigViewModel::nextEnabled() const
{
    const Settings& settings = Settings::shared();
    // A target is required just while the feature is enabled; with it switched off the step can be
    // passed without one.
    return !settings.tetherfoldEnabled() || !chosenPath().isEmpty();
}

QString TetherfoldConfigViewModel::chosenPath() const
{
    // Follows the list on show rather than the current demo state, so between a switch and the new
    // list the choice still belongs to the drives displayed.
    return m_listIsDemo ? m_demoChoice : Settings::shared().tetherfoldTarget();
}

void TetherfoldConfigViewModel::choose(const QString& path)
{
    // For a real list the setting's own change signal is passed on as settingsChanged(); the demo
    // choice has no such signal and is announced below by hand.
    if (!m_listIsDemo) {
        Settings::shared().setTetherfoldTarget(path);
        return;
    }
    if (m_demoChoice == path)
        return;
    m_demoChoice = path;
    emit settingsChanged();
}

bool TetherfoldConfigViewModel::targetIsListedDrive() const
{
    const QString target = chosenPath();
    // Compares whole path strings, so a folder inside a listed drive does not count as that drive.
    return std::any_of(m_drives.begin(), m_drives.end(), [&](const DriveScan::DriveInfo& d) { return d.path == target; });
}

QVariantList TetherfoldConfigViewModel::availableDrives() const
{
    QVariantList out;
    // Byte counts go out as doubles, which hold whole numbers exactly up to 2^53, about 9
    // petabytes.
    for (const DriveScan::DriveInfo& d : m_drives)
        out << QVariantMap{
            {QStringLiteral("path"), d.path},
            {QStringLiteral("name"), d.name},
            {QStringLiteral("freeSpace"), double(d.freeSpace)},
            {QStringLiteral("totalSpace"), double(d.totalSpace)},
            {QStringLiteral("isWritable"), d.isWritable},
            {QStringLiteral("isRecommended"), d.isRecommended},
            {QStringLiteral("usedFraction"), DriveScan::usedFraction(d)},
            {QStringLiteral("spaceText"),
             QStringLiteral("%1 free of %2").arg(ByteFormat::file(d.freeSpace), ByteFormat::file(d.totalSpace))},
        };
    return out;
}

// Both the entry point and the slot for mount changes, so it runs many times on one object. The
// unique connection keeps each run from adding another link to the signal, which would multiply
// the scans at every change.
void TetherfoldConfigViewModel::scanForDrives()
{
    // Once the step has been shown, a drive plugged in or taken away while
    // it shows is seen: every change of the mounts scans again.
    connect(m_services.mounts, &MountWatcher::mountsChanged, this, &TetherfoldConfigViewModel::scanForDrives,
            Qt::UniqueConnection);
    m_scannedOnce = true;
    if (DemoDataService::isDemoMode()) {
        m_scan.supersede();   // a scan of this computer still under way lands nowhere
        apply(DriveScan::candidates(demoVolumes()));
        return;
    }
    m_scanning = true;
    emit scanChanged();
    // The background work gets its own copy of the source and does not reach back into this
    // object.
    const VolumeSource source = m_source;
    // The ticket is taken per scan: when mounts change twice in quick succession, the result of
    // the first scan is dropped if the second has begun.
    runInBackground(
        this, [source] { return DriveScan::candidates(source()); },
        m_scan.next().ifCurrent([this](const QList<DriveScan::DriveInfo>& found) { apply(found); }));
}

QList<DriveScan::VolumeFacts> TetherfoldConfigViewModel::demoVolumes()
{
    QList<DriveScan::VolumeFacts> out;
    for (const DemoDrive& d : DemoDataService::shared().profile().externalDrives) {
        DriveScan::VolumeFacts f;
        f.path = QStringLiteral("/Volumes/") + d.name;
        f.name = d.name;
        f.isRemovable = true;
        f.totalCapacity = d.totalSpace;
        f.availableCapacity = d.freeSpace();
        f.isReadOnly = false;
        f.isWritable = true;
        out << f;
    }
    return out;
}

void TetherfoldConfigViewModel::apply(const QList<DriveScan::DriveInfo>& drives)
{
    m_drives = drives;
    // Set together with the drives, since chosenPath() uses it to decide which choice goes with
    // them.
    m_listIsDemo = DemoDataService::isDemoMode();
    if (m_listIsDemo) {
        // The demo's proposal, as a first scan makes it, held here alone.
        const bool stillListed = std::any_of(m_drives.begin(), m_drives.end(),
                                             [&](const DriveScan::DriveInfo& d) { return d.path == m_demoChoice; });
        // A demo choice that is still listed survives a rescan; otherwise the first drive takes
        // its place, or an empty path when there are none.
        if (!stillListed)
            m_demoChoice = m_drives.isEmpty() ? QString() : m_drives.first().path;
    }
    m_scanning = false;
    emit scanChanged();
    // Sent even if no setting changed, because a new list or a switch between demo and real can
    // change the chosen path.
    emit settingsChanged();
    if (m_listIsDemo)
        return;
    // A stored target is never replaced, even when its drive is missing from the list. With none
    // stored, the first drive that is both recommended and writable is taken; if no drive is both,
    // the target stays empty.
    if (Settings::shared().tetherfoldTarget().isEmpty())
        for (const DriveScan::DriveInfo& d : m_drives)
            if (d.isRecommended && d.isWritable) {
                Settings::shared().setTetherfoldTarget(d.path);
                break;
            }
}

void TetherfoldConfigViewModel::selectFolder(const QString& path)
{
    // An empty path leaves the target as it was. Cleaning turns "/media/a/" into "/media/a", so
    // the trailing slash does not spoil the string comparison with the listed drives.
    if (!path.isEmpty())
        Settings::shared().setTetherfoldTarget(QDir::cleanPath(path));
}

} // namespace kv
