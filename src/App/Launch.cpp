#include "App/Launch.h"

#include "Demo/DemoMode.h"
#include "Platform/UserDefaults.h"

namespace kv {

void prepareLaunch()
{
    UserDefaults::standard().setValue(DemoKeys::demoModeTypeRaw, QStringLiteral("off"));
    DemoBadge::setMarketingMode(false);
}

} // namespace kv
