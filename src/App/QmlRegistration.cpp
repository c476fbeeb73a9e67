#include "App/QmlRegistration.h"

namespace kv {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPlatformQmlTypes();
    registerAppQmlTypes();
    registerDemoQmlTypes();
    registerCleanupQmlTypes();
    registerLinkingQmlTypes();
    registerOverviewQmlTypes();
}

} // namespace kv
