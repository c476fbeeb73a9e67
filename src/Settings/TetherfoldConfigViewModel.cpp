#include "Settings/TetherfoldConfigViewModel.h"

#include "Platform/MountWatcher.h"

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
    connect(&Settings::shared(), &Settings::tetherfoldTargetChanged, this, &TetherfoldConfigViewModel::settingsChanged);
}

bool TetherfoldConfigViewModel::nextEnabled() const
{
    const Settings& settings = Settings::shared();
    return !settings.tetherfoldEnabled() || !settings.tetherfoldTarget().isEmpty();
}

bool TetherfoldConfigViewModel::targetIsListedDrive() const
{
    const QString target = Settings::shared().tetherfoldTarget();
    return std::any_of(m_drives.begin(), m_drives.end(), [&](const DriveScan::DriveInfo& d) { return d.path == target; });
}

QVariantList TetherfoldConfigViewModel::availableDrives() const
{
    QVariantList out;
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

void TetherfoldConfigViewModel::scanForDrives()
{
    // Once the step has been shown, a drive plugged in or taken away while
    // it shows is seen: every change of the mounts scans again.
    connect(m_services.mounts, &MountWatcher::mountsChanged, this, &TetherfoldConfigViewModel::scanForDrives,
            Qt::UniqueConnection);
    m_scanning = true;
    emit scanChanged();
    const VolumeSource source = m_source;
    runInBackground(
        this, [source] { return DriveScan::candidates(source()); },
        m_scan.next().ifCurrent([this](const QList<DriveScan::DriveInfo>& found) { apply(found); }));
}

void TetherfoldConfigViewModel::apply(const QList<DriveScan::DriveInfo>& drives)
{
    m_drives = drives;
    m_scanning = false;
    emit scanChanged();
    emit settingsChanged();
    if (Settings::shared().tetherfoldTarget().isEmpty())
        for (const DriveScan::DriveInfo& d : m_drives)
            if (d.isRecommended && d.isWritable) {
                Settings::shared().setTetherfoldTarget(d.path);
                break;
            }
}

void TetherfoldConfigViewModel::selectFolder(const QString& path)
{
    if (!path.isEmpty())
        Settings::shared().setTetherfoldTarget(QDir::cleanPath(path));
}

} // namespace kv
