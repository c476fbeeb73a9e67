#pragma once

#include "Models/DiskInfo.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <QSet>
#include <QUuid>
#include <QVariantList>
#include <optional>

namespace kv {

// One mounted volume as the volume pickers show it. Equality uses the mount
// point alone, so records of the same volume from two calls compare equal.
struct VolumeInfo {
    QUuid id = QUuid::createUuid();
    QString name;
    QString url;        // mount point path
    bool isInternal = false;
    QString icon;       // symbol name
    bool operator==(const VolumeInfo& o) const { return url == o.url; }
};

namespace AppUtils {
// Cache folder names never counted in the cache size.
const QSet<QString>& ignoredCaches();
// The logical size of a folder: the sum of the file sizes below it.
qint64 directorySize(const QString& path);
} // namespace AppUtils

// Measures the home volume in the background and publishes DiskInfo; while
// demo data is shown it answers from the persona's drive at once. Owned by
// the root view; refetches on demoModeChanged, and once per burst of
// diskUsageChanged posts, so the figures follow the application's actions,
// and once per burst of changes in the Trash folders, so the Trash figure
// follows what other programs put there or take out too.
class DiskService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDiskInfo READ hasDiskInfo NOTIFY diskInfoChanged)
    Q_PROPERTY(double totalSpace READ totalSpace NOTIFY diskInfoChanged)
    Q_PROPERTY(double usedSpace READ usedSpace NOTIFY diskInfoChanged)
    Q_PROPERTY(double freeSpace READ freeSpace NOTIFY diskInfoChanged)
    Q_PROPERTY(double usableSpace READ usableSpace NOTIFY diskInfoChanged)
    Q_PROPERTY(double trashSize READ trashSize NOTIFY diskInfoChanged)
    Q_PROPERTY(double cacheSize READ cacheSize NOTIFY diskInfoChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    explicit DiskService(QObject* parent = nullptr);

    std::optional<DiskInfo> diskInfo() const { return m_diskInfo; }
    bool hasDiskInfo() const { return m_diskInfo.has_value(); }
    double totalSpace() const { return m_diskInfo ? double(m_diskInfo->totalSpace) : 0; }
    double usedSpace() const { return m_diskInfo ? double(m_diskInfo->usedSpace) : 0; }
    double freeSpace() const { return m_diskInfo ? double(m_diskInfo->freeSpace) : 0; }
    double usableSpace() const { return m_diskInfo ? double(m_diskInfo->usableSpace()) : 0; }
    double trashSize() const { return m_diskInfo ? double(m_diskInfo->trashSize) : 0; }
    double cacheSize() const { return m_diskInfo ? double(m_diskInfo->cacheSize) : 0; }
    bool isLoading() const { return m_isLoading; }

    // Starts a measurement and returns at once (demo answers are immediate).
    Q_INVOKABLE void fetchDiskInfo();

    // Measurements are numbered from 1 as they start: how many have started,
    // and the number of the one whose figures are published (0 for none).
    quint64 startedMeasurements() const { return m_started; }
    quint64 publishedMeasurement() const { return m_published; }

    // How long posts of diskUsageChanged are gathered into one refresh.
    int refreshCoalesceMs = 300;

    // The startup volume first, then the other mounted volumes.
    static QList<VolumeInfo> fetchMountedVolumes();
    Q_INVOKABLE QVariantList mountedVolumes() const;

    // The pieces of one real measurement, each usable on its own.
    static std::optional<DiskInfo> measureHomeVolume();
    static qint64 trashSizeOfHome();
    static qint64 cacheSize(const QString& cachesFolder);
    // The demo figures of the active persona's profile.
    static DiskInfo demoDiskInfo();
    // The folders whose changes change the Trash figure: each Trash's
    // records and files, and, while the home Trash is not there yet, the
    // folder where it will be made.
    static QStringList trashWatchFolders();

signals:
    void diskInfoChanged();
    void isLoadingChanged();
    // Emitted after every measurement ends (published or failed).
    void fetchFinished();

private:
    void publish(const std::optional<DiskInfo>& info, quint64 sequence, bool demo);
    void setLoading(bool on);
    void refreshAfterChange();
    void watchTrash(const QStringList& folders);

    std::optional<DiskInfo> m_diskInfo;
    bool m_infoIsDemo = false;  // m_diskInfo holds the demo machine's figures
    bool m_isLoading = false;
    QTimer m_refreshTimer;
    QFileSystemWatcher m_trashWatcher;
    quint64 m_started = 0;      // measurements started
    quint64 m_published = 0;    // the newest measurement whose result was taken
    int m_running = 0;
    bool m_refreshAgain = false;
};

} // namespace kv
