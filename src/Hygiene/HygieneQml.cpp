#include "App/QmlRegistration.h"

#include "Hygiene/RavaVozuvService.h"

#include <QQmlEngine>

namespace kv {

void registerHygieneQmlTypes()
{
    registerSharedSingleton("RavaVozuvService", RavaVozuvService::shared());
}

} // namespace kv
