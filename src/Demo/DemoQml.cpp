#include "App/QmlRegistration.h"

#include "Demo/DemoDataService.h"
#include "Demo/PersonaPackTools.h"

#include <QQmlEngine>

namespace kv {

void registerDemoQmlTypes()
{
    // One process-wide service for every engine (main window, settings
    // window, tests); the engines never own it.
    qmlRegisterSingletonType<DemoDataService>("Kestrelvault.Core", 1, 0, "DemoDataService",
                                              [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                  QObject* service = &DemoDataService::shared();
                                                  QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
                                                  return service;
                                              });
    qmlRegisterType<PersonaPackTools>("Kestrelvault.Core", 1, 0, "PersonaPackTools");
}

} // namespace kv
