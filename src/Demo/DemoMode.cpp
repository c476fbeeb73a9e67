#include "Demo/DemoMode.h"

#include "Demo/DemoDataService.h"
#include "Platform/Console.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

#include <atomic>

namespace kv {

QString rawValue(DemoModeType t)
{
    switch (t) {
    case DemoModeType::off: return QStringLiteral("off");
    case DemoModeType::silicon: return QStringLiteral("silicon");
    case DemoModeType::intel: return QStringLiteral("intel");
    }
    return {};
}

std::optional<DemoModeType> demoModeTypeFromRaw(const QString& raw)
{
    for (DemoModeType t : allDemoModeTypes)
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

namespace {
std::atomic<bool> g_marketingMode{false};
}

bool DemoBadge::isMarketingMode() { return g_marketingMode.load(); }

void DemoBadge::setMarketingMode(bool on)
{
    const bool wasShowingDemo = DemoDataService::isDemoMode();
    if (g_marketingMode.exchange(on) == on)
        return;
    DemoDataService& demo = DemoDataService::shared();   // observes the post below
    // The flag alone can open or close the gate (the settings' "Hide DEMO
    // Badge"): every service and screen hears of that as of the switch, or
    // they keep the figures of the data no longer shown.
    if (DemoDataService::isDemoMode() != wasShowingDemo)
        NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
    else
        emit demo.marketingModeChanged();
}

bool DemoBadge::isVisible()
{
    return !isMarketingMode() && DemoDataService::demoModeType() != DemoModeType::off;
}

bool DemoSafe::allowDestructiveAction(const QString& action)
{
    if (!DemoDataService::isDemoMode())
        return true;
    Console::line(QStringLiteral("🛡️ [DEMO SAFEGUARD] Blocked action: ") + action);
    NotificationCenter::defaultCenter().post(Notifications::demoActionBlocked, action);
    return false;
}

} // namespace kv
