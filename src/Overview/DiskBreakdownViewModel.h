#pragma once

#include "Services/DiskService.h"
#include "Overview/DiskBreakdown.h"
#include "Platform/Background.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <atomic>
#include <memory>

namespace kv {

class OverviewSources;
class SessionStatsService;

// State and actions of the disk breakdown screen: the volume picker, the
// scan of the chosen volume, the donut's slices and hover, the legend and the
// drill-down with its cache deletion.
class DiskBreakdownViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* diskService READ diskServiceObject WRITE setDiskService NOTIFY diskServiceChanged)
    Q_PROPERTY(QVariantList availableVolumes READ availableVolumes NOTIFY volumesChanged)
    Q_PROPERTY(int selectedVolumeIndex READ selectedVolumeIndex NOTIFY volumesChanged)
    Q_PROPERTY(QString title READ title NOTIFY volumesChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY scanChanged)
    Q_PROPERTY(QString usedText READ usedText NOTIFY scanChanged)
    Q_PROPERTY(QString freeText READ freeText NOTIFY scanChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY scanChanged)
    Q_PROPERTY(QVariantList categories READ categoryList NOTIFY scanChanged)
    Q_PROPERTY(QString usedPercentageText READ usedPercentageText NOTIFY scanChanged)
    Q_PROPERTY(QString hoveredCategory READ hoveredCategory WRITE setHoveredCategory NOTIFY hoverChanged)
    Q_PROPERTY(QVariantMap hoveredInfo READ hoveredInfo NOTIFY hoverChanged)
    Q_PROPERTY(bool showDrillDown READ showDrillDown WRITE setShowDrillDown NOTIFY drillDownChanged)
    Q_PROPERTY(bool isDrillingDown READ isDrillingDown NOTIFY drillDownChanged)
    Q_PROPERTY(QString drillDownTitle READ drillDownTitle NOTIFY drillDownChanged)
    Q_PROPERTY(QString drillDownSizeText READ drillDownSizeText NOTIFY drillDownChanged)
    Q_PROPERTY(QVariantList drillDownItems READ drillDownItemList NOTIFY drillDownChanged)
    Q_PROPERTY(bool canDeleteItems READ canDeleteItems NOTIFY drillDownChanged)
    Q_PROPERTY(QString deleteError READ deleteError NOTIFY drillDownChanged)
    Q_PROPERTY(QString deleteConfirmMessage READ deleteConfirmMessage NOTIFY drillDownChanged)
    // True while entries handed to the Trash are on their way; another
    // delete is not taken meanwhile.
    Q_PROPERTY(bool isDeleting READ isDeleting NOTIFY drillDownChanged)
public:
    // The services the screen reads, none of them owned.
    struct Services {
        OverviewSources* sources = nullptr;
        SessionStatsService* stats = nullptr;
        // The process-wide instances, as the window's screen uses them.
        static Services shared();
    };
    explicit DiskBreakdownViewModel(QObject* parent = nullptr);
    DiskBreakdownViewModel(const Services& services, QObject* parent);
    ~DiskBreakdownViewModel() override;

    QObject* diskServiceObject() const { return m_diskService; }
    void setDiskService(QObject* service);

    QVariantList availableVolumes() const;
    int selectedVolumeIndex() const { return m_selectedVolume; }
    QString title() const;
    bool isScanning() const { return m_isScanning; }
    qint64 totalSpace() const { return m_totalSpace; }
    qint64 freeSpace() const { return m_freeSpace; }
    qint64 totalUsed() const { return m_totalUsed; }
    QString usedText() const;
    QString freeText() const;
    QString totalText() const;
    const QList<DiskCategory>& categories() const { return m_categories; }
    QVariantList categoryList() const;
    QString usedPercentageText() const;
    QString hoveredCategory() const { return m_hovered; }
    void setHoveredCategory(const QString& id);
    QVariantMap hoveredInfo() const;
    bool showDrillDown() const { return m_showDrillDown; }
    void setShowDrillDown(bool on);
    bool isDrillingDown() const { return m_isDrillingDown; }
    QString drillDownTitle() const;
    QString drillDownSizeText() const;
    const QList<DrillDownItem>& drillDownItems() const { return m_drillDownItems; }
    QVariantList drillDownItemList() const;
    bool canDeleteItems() const;
    QString deleteError() const { return m_deleteError; }
    bool isDeleting() const { return m_deleting; }
    QString deleteConfirmMessage() const;
    QString scannedPath() const { return m_shownPath; }

    // Cache entries may be trashed only from the startup volume's own user
    // cache folder.
    static bool isDeletableCacheCategory(const DiskCategory& category, const QString& volumePath);

    // Shown: loads the volumes and scans the first internal one, unless
    // results are already there.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void selectVolume(int index);
    // Refresh button and "Start Analysis".
    Q_INVOKABLE void refresh();
    // Measures the volume mounted at `path` ("/" for the startup volume).
    Q_INVOKABLE virtual void scanDisk(const QString& path);

    // Pointer leaving a legend row clears the hover only if it is still that row's.
    Q_INVOKABLE void leaveCategory(const QString& id);
    // The chart's pointer at (x, y) inside a circle of `radius` around (radius, radius).
    Q_INVOKABLE void hoverChartAt(double x, double y, double radius);
    Q_INVOKABLE void tapChart();

    Q_INVOKABLE void drillDownInto(const QString& categoryId);
    Q_INVOKABLE void requestDelete(const QString& itemId);
    // Both move their entries to the Trash on this screen's worker, one after
    // another (a cache folder of many files takes long on another drive);
    // each leaves the list as it lands, and once the last has landed, when
    // any went, the disk figures refresh and the volume is measured again.
    Q_INVOKABLE void confirmDelete();
    // Trashes every listed entry at once: they only go to the Trash, so it asks first for nothing.
    Q_INVOKABLE void clearAll();

    // What the ring's full circle stands for: the volume's capacity, or the
    // slices' sum where they add up to more (a persona's stand-in sizes).
    static qint64 chartBase(const QList<DiskCategory>& categories, qint64 totalSpace);
    // The slice under a pointer direction (degrees clockwise from twelve
    // o'clock); -1 for none.
    static int categoryIndexAtAngle(const QList<DiskCategory>& categories, double degrees, qint64 totalSpace = 0);
    static QString chartUsedPercentage(const QList<DiskCategory>& categories, qint64 totalSpace = 0);

signals:
    void diskServiceChanged();
    void volumesChanged();
    void scanChanged();
    void hoverChanged();
    void drillDownChanged();
    // Asks the view to confirm moving one entry to the Trash.
    void deleteConfirmationRequested();
    // Entries handed to the worker have all landed (tests wait for it).
    void deleteFinished();

protected:
    // Stores a finished scan of `path` as the shown result.
    void publishScanResult(const QString& path, QList<DiskCategory> categories, qint64 totalSpace, qint64 freeSpace,
                           std::optional<qint64> usedSpace = std::nullopt);

private:
    // Whether the entry may go now: the guard, and a direct entry of the listed cache folder.
    bool mayDelete(const DrillDownItem& item) const;
    void startDeleting(const QList<DrillDownItem>& items);
    void deleted(const DrillDownItem& item, const QString& error);
    void rescanShownVolume();
    void setScanning(bool on);
    void publishCategories(QList<DiskCategory> categories);
    const DiskCategory* categoryById(const QString& id) const;

    Services m_services;
    QPointer<DiskService> m_diskService;
    QList<VolumeInfo> m_volumes;
    int m_selectedVolume = -1;

    Latest m_scans;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_isScanning = false;
    QString m_shownPath;
    qint64 m_totalSpace = 0;
    qint64 m_freeSpace = 0;
    qint64 m_totalUsed = 0;
    QList<DiskCategory> m_categories;
    bool m_categoriesAreDemo = false;   // the figures shown are the demo persona's
    QString m_hovered;

    Latest m_drills;
    // Demo data ended: the persona's figures, categories and drill-down go,
    // and the user's own come back.
    void dropDemoFigures();
    struct OwnResult {
        QString path;
        qint64 totalSpace = 0, freeSpace = 0, totalUsed = 0;
        QList<DiskCategory> categories;
    };
    // What the user's own scan showed when demo data replaced it.
    std::optional<OwnResult> m_ownResult;
    std::optional<DiskCategory> m_selectedCategory;
    bool m_showDrillDown = false;
    bool m_isDrillingDown = false;
    QList<DrillDownItem> m_drillDownItems;
    std::optional<DrillDownItem> m_itemToDelete;
    QString m_deleteError;
    bool m_deleting = false;
    bool m_deletesFreedSpace = false;
    // One delete at a time; declared last, so it is waited for first.
    WorkerPool m_deletes;
};

} // namespace kv
