#pragma once

#include "Platform/Background.h"
#include "Settings/DriveScan.h"

#include <QObject>
#include <QVariantList>
#include <functional>

namespace kv {

class MountWatcher;

// The link target step: the scan of mounted volumes that proposes a target,
// and what the step derives from the engine switch ("tetherfoldEnabled") and
// the target ("tetherfoldTarget"). The view reads and writes those two
// settings through Settings; this reads them there too.
//
// While demo data is shown the step lists the demo machine's drives instead
// of this computer's, and the drive chosen there (proposed or clicked) is
// held here, never stored: the user's own target stays as it was.
class TetherfoldConfigViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY settingsChanged)
    // The path whose card shows chosen.
    Q_PROPERTY(QString chosenPath READ chosenPath NOTIFY settingsChanged)
    Q_PROPERTY(bool targetIsListedDrive READ targetIsListedDrive NOTIFY settingsChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY scanChanged)
    Q_PROPERTY(QVariantList availableDrives READ availableDrives NOTIFY scanChanged)
public:
    // The services the step uses, none of them owned.
    struct Services {
        MountWatcher* mounts = nullptr;
        // The process-wide instances, as the wizard's step uses them.
        static Services shared();
    };
    explicit TetherfoldConfigViewModel(QObject* parent = nullptr);
    TetherfoldConfigViewModel(const Services& services, QObject* parent);

    bool nextEnabled() const;
    // The target is one of the listed drives (its card shows it chosen).
    bool targetIsListedDrive() const;

    QString chosenPath() const;
    // A drive's card was clicked.
    Q_INVOKABLE void choose(const QString& path);

    bool isScanning() const { return m_scanning; }
    QVariantList availableDrives() const;
    const QList<DriveScan::DriveInfo>& drives() const { return m_drives; }

    // Scans the mounted volumes off the main thread; when no target is set
    // yet, the recommended volume becomes the target. From the first scan on,
    // each change of the mounts scans again.
    Q_INVOKABLE void scanForDrives();
    // A folder chosen in the folder picker.
    Q_INVOKABLE void selectFolder(const QString& path);

    // Where the volumes come from (tests replace it).
    using VolumeSource = std::function<QList<DriveScan::VolumeFacts>()>;
    void setVolumeSource(VolumeSource source) { m_source = std::move(source); }

signals:
    void settingsChanged();
    void scanChanged();

private:
    void apply(const QList<DriveScan::DriveInfo>& drives);
    // The demo machine's drives, as a scan of them would list them.
    static QList<DriveScan::VolumeFacts> demoVolumes();

    Services m_services;
    bool m_scanning = true;
    QList<DriveScan::DriveInfo> m_drives;
    bool m_scannedOnce = false;
    bool m_listIsDemo = false;
    QString m_demoChoice;
    VolumeSource m_source = DriveScan::mountedVolumes;
    Latest m_scan;   // a scan started by a later change of the mounts lands last
};

} // namespace kv
