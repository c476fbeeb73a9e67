#include "App/SidebarViewModel.h"

#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"

namespace kv {

SidebarViewModel::SidebarViewModel(QObject* parent) : QObject(parent)
{
    connect(&DemoDataService::shared(), &DemoDataService::demoStateChanged, this,
            &SidebarViewModel::systemJunkEnabledChanged);
}

const QList<int>& SidebarViewModel::orderedTabs()
{
    static const QList<int> tabs = {0, 13, 1, 2, 4, 11, 12, 5, 9, 10, 8, 6, 7, 14};
    return tabs;
}

int SidebarViewModel::tabAfterStep(int current, int step)
{
    const qsizetype at = orderedTabs().indexOf(current);
    if (at < 0)
        return current;
    const qsizetype next = at + step;
    if (next < 0 || next >= orderedTabs().size())
        return current;
    return orderedTabs().at(next);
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
    disconnect(m_diskConnection);
    m_disk = disk;
    if (m_disk)
        m_diskConnection =
            connect(m_disk, &DiskService::diskInfoChanged, this, &SidebarViewModel::systemJunkEnabledChanged);
    emit diskServiceChanged();
    emit systemJunkEnabledChanged();
}

QVariantList SidebarViewModel::sections() const
{
    auto row = [](const char* title, const char* icon, int tab, const char* color) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("tab"), tab},
                           {QStringLiteral("iconColor"), QString::fromLatin1(color)}};
    };
    auto section = [](const char* title, const QVariantList& rows) {
        return QVariantMap{{QStringLiteral("title"), QString::fromLatin1(title)}, {QStringLiteral("rows"), rows}};
    };
    return {
        section("DISCOVER", {row("Farsift™", "FarsiftHero", 13, "")}),
        section("CLEANUP", {row("System Junk", "trash", 1, "blue"),
                            row("Big Files", "doc.badge.ellipsis", 2, "purple"),
                            row("Duplicates", "doc.on.doc", 4, ""),
                            row("Flickdeck™", "square.stack.3d.up.fill", 11, "gradient"),
                            row("System Hygiene", "bubbles.and.sparkles", 12, "")}),
        section("TOOLS", {row("Tetherfold™", "link", 5, ""),
                          row("External Drives", "externaldrive.fill", 9, ""),
                          row("Disk Breakdown", "chart.pie.fill", 10, ""),
                          row("Disk Explorer", "folder.badge.gearshape", 8, ""),
                          row("Performance", "chart.line.uptrend.xyaxis", 6, ""),
                          row("App Manager", "app.badge", 7, "")}),
        section("DEBUG", {row("Joystick", "ant.fill", 14, "yellow")}),
    };
}

} // namespace kv
