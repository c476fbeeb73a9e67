#pragma once

#include "ImportantItems/DriveDiscovery.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace kv {

class MountWatcher;

// The drives the important-items finder offers as chips, and which of them
// a scan searches: the first one offered until the user picks.
class ImportantItemsDrives : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList availableDrives READ availableDriveList NOTIFY drivesChanged)
public:
    // Following the shared mount watcher, or `mounts` (the screen's own).
    explicit ImportantItemsDrives(QObject* parent = nullptr);
    ImportantItemsDrives(MountWatcher& mounts, QObject* parent);

    // Where the drives come from; the mounted volumes unless replaced.
    void setDriveSource(std::function<QList<FinderDrive>()> source) { m_driveSource = std::move(source); }

    const QList<FinderDrive>& availableDrives() const { return m_drives; }
    // {name, mountPath, isMainDrive, totalSize, selected} for each drive.
    QVariantList availableDriveList() const;
    const QSet<QString>& selectedDrives() const { return m_selectedDrives; }
    // The search scopes of the chosen drives, in a fixed order; nothing when
    // none is chosen (the scan then searches its default places).
    std::optional<QStringList> searchScopes() const;

    // Lists the drives now, and again whenever the mounts change.
    void watch();
    Q_INVOKABLE void discoverDrives();
    Q_INVOKABLE void toggleDrive(const QString& mountPath);

signals:
    void drivesChanged();

private:
    MountWatcher& m_mounts;
    std::function<QList<FinderDrive>()> m_driveSource;
    QList<FinderDrive> m_drives;
    QSet<QString> m_selectedDrives;
    bool m_watching = false;
};

} // namespace kv
