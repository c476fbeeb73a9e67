#include "App/QmlRegistration.h"

#include "App/DiskService.h"
#include "App/SessionStatsService.h"

#include <QQmlEngine>

namespace kv {

void registerAppQmlTypes()
{
    qmlRegisterType<DiskService>("Kestrelvault.Core", 1, 0, "DiskService");
    qmlRegisterSingletonInstance("Kestrelvault.Core", 1, 0, "SessionStatsService", &SessionStatsService::shared());
}

} // namespace kv
