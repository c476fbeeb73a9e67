#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

Q_MOC_INCLUDE("Services/DiskService.h")

namespace kv {

class DiskService;

// The sidebar's rows, their keyboard order and the rule that enables the
// System Junk row. The selection itself lives in the root view.
class SidebarViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap pinnedRow READ pinnedRow CONSTANT)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QList<int> orderedTabs READ orderedTabsProperty CONSTANT)
    Q_PROPERTY(kv::DiskService* diskService READ diskService WRITE setDiskService NOTIFY diskServiceChanged)
    Q_PROPERTY(bool systemJunkEnabled READ systemJunkEnabled NOTIFY systemJunkEnabledChanged)
public:
    explicit SidebarViewModel(QObject* parent = nullptr);

    // Tab rows in keyboard order (the order they are drawn in), from the
    // screen table.
    static const QList<int>& orderedTabs();
    QList<int> orderedTabsProperty() const { return orderedTabs(); }

    // The tab one step away from `current` in keyboard order, or `current`
    // itself when it has no row or the step would leave the list (no wrap).
    Q_INVOKABLE static int tabAfterStep(int current, int step);

    // Enabled on demo data, when the Trash holds anything, or when the caches
    // hold at least 100,000,000 bytes; disabled before the first figures.
    static bool isSystemJunkEnabled(bool demoGateOpen, bool hasDiskInfo, qint64 trashSize, qint64 cacheSize);
    bool systemJunkEnabled() const;

    // The row pinned above the list (Dashboard): { title, icon, tab, iconColor }.
    QVariantMap pinnedRow() const;
    // The sections below it, in the screen table's order: [{ title, rows:
    // [{ title, icon, tab, iconColor }] }]. iconColor is a palette name or
    // empty for the selection-following colour; "gradient" marks the
    // two-colour icon.
    QVariantList sections() const;

    DiskService* diskService() const { return m_disk; }
    void setDiskService(DiskService* disk);

signals:
    void diskServiceChanged();
    void systemJunkEnabledChanged();

private:
    DiskService* m_disk = nullptr;
    QMetaObject::Connection m_diskConnection;
};

} // namespace kv
