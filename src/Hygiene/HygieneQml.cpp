#include "App/QmlRegistration.h"

#include "Hygiene/RavaVozuvService.h"

#include <QQmlEngine>

namespace kv {

void registerHygieneQmlTypes()
{
    qmlRegisterSingletonInstance("Kestrelvault.Core", 1, 0, "RavaVozuvService", &RavaVozuvService::shared());
}

} // namespace kv
