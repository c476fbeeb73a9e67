#include "Demo/DemoDataService.h"

#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"

namespace kv {

DemoDataService& DemoDataService::shared()
{
    static DemoDataService instance;
    return instance;
}

DemoDataService::DemoDataService()
{
    connect(this, &DemoDataService::marketingModeChanged, this, &DemoDataService::demoStateChanged);
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == DemoKeys::demoModeTypeRaw)
            emit demoStateChanged();
    });
}

bool DemoDataService::isDemoMode()
{
    if (DemoBadge::isMarketingMode())
        return true;
    return demoModeType() != DemoModeType::off;
}

DemoModeType DemoDataService::demoModeType()
{
    const QString raw = UserDefaults::standard().string(DemoKeys::demoModeTypeRaw, QStringLiteral("off"));
    return demoModeTypeFromRaw(raw).value_or(DemoModeType::off);
}

DemoProfile DemoDataService::profile() const
{
    QReadLocker lock(&m_lock);
    return m_profile;
}

void DemoDataService::setProfile(DemoProfile profile)
{
    QWriteLocker lock(&m_lock);
    m_profile = std::move(profile);
}

void DemoDataService::setDemoModeType(const QString& raw)
{
    UserDefaults::standard().setValue(DemoKeys::demoModeTypeRaw, raw);
    NotificationCenter::defaultCenter().post(Notifications::demoModeChanged);
}

} // namespace kv
