/*
 * Registers the shared DemoDataService as a singleton and PersonaPackTools as a type that QML can
 * instantiate.
 */
#include "Platform/QmlSingleton.h"

#include "Demo/DemoDataService.h"
#include "Demo/PersonaPackTools.h"

#include <QQmlEngine>

namespace kv {

void registerDemoQmlTypes()
{
    registerSharedSingleton("DemoDataService", DemoDataService::shared());
    qmlRegisterType<PersonaPackTools>("Kestrelvault.Core", 1, 0, "PersonaPackTools");
}

} // namespace kv
