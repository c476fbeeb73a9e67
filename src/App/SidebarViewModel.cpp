/*
 * Shapes the shared screen table into the sidebar's pinned row and titled sections, and works out
 * whether System Junk is enabled. The rows are built from the table on each read. The enabled
 * state is not stored either: a change of the demo state or of the disk figures is passed on as
 * systemJunkEnabledChanged, which makes bindings read it again.
 */
#include "App/SidebarViewModel.h"

#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Models/Screens.h"

namespace kv {

SidebarViewModel::SidebarViewModel(QObject* parent) : QObject(parent)
{
    connect(&DemoDataService::shared(), &DemoDataService::demoStateChanged, this,
            &SidebarViewModel::systemJunkEnabledChanged);
}

const QList<int>& SidebarViewModel::orderedTabs()
{
    return Screens::keyOrder();
}

int SidebarViewModel::tabAfterStep(int current, int step)
{
    return Screens::tabAfterStep(current, step);
}

bool SidebarViewModel::isSystemJunkEnabled(bool demoGateOpen, bool hasDiskInfo, qint64 trashSize, qint64 cacheSize)
{
    if (demoGateOpen)
        return true;
    if (hasDiskInfo && trashSize > 0)
        return true;
    return hasDiskInfo && cacheSize >= 100'000'000;
}

bool SidebarViewModel::systemJunkEnabled() const
{
    const auto info = m_disk ? m_disk->diskInfo() : std::nullopt;
    return isSystemJunkEnabled(DemoDataService::isDemoMode(), info.has_value(), info ? info->trashSize : 0,
                               info ? info->cacheSize : 0);
}

void SidebarViewModel::setDiskService(DiskService* disk)
{
    if (disk == m_disk)
        return;
    // Drops just the old service's connection; the demo-state one from the constructor stays. On
    // the first call the handle is empty and this does nothing.
    disconnect(m_diskConnection);
    m_disk = disk;
    if (m_disk)
        m_diskConnection =
            connect(m_disk, &DiskService::diskInfoChanged, this, &SidebarViewModel::systemJunkEnabledChanged);
    emit diskServiceChanged();
    emit systemJunkEnabledChanged();
}

namespace {
QVariantMap sidebarRow(const ScreenEntry& e)
{
    return QVariantMap{{QStringLiteral("title"), e.title},
                       {QStringLiteral("icon"), e.symbol},
                       {QStringLiteral("tab"), e.tab},
                       {QStringLiteral("iconColor"), e.iconColor}};
}
} // namespace

QVariantMap SidebarViewModel::pinnedRow() const
{
    for (const ScreenEntry& e : Screens::all())
        if (e.hasRow && e.section.isEmpty())
            return sidebarRow(e);
    return {};
}

QVariantList SidebarViewModel::sections() const
{
    QVariantList out;
    QString current;
    QVariantList rows;
    // Skipping an empty batch keeps the first change of section from adding an untitled one.
    auto close = [&] {
        if (!rows.isEmpty())
            out << QVariantMap{{QStringLiteral("title"), current}, {QStringLiteral("rows"), rows}};
        rows.clear();
    };
    for (const ScreenEntry& e : Screens::all()) {
        if (!e.hasRow || e.section.isEmpty())
            continue;
        // Sections are runs of neighbouring entries: a title that returns after a different one
        // starts a second section.
        if (e.section != current) {
            close();
            current = e.section;
        }
        rows << sidebarRow(e);
    }
    // No later entry follows to close the last section.
    close();
    return out;
}

} // namespace kv
