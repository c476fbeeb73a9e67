#include "App/QmlRegistration.h"

#include "Demo/DemoDataService.h"

#include <QQmlEngine>

namespace kv {

void registerDemoQmlTypes()
{
    qmlRegisterSingletonInstance("Kestrelvault.Core", 1, 0, "DemoDataService", &DemoDataService::shared());
}

} // namespace kv
