#include "App/QmlRegistration.h"

#include "Hygiene/RavaVozuvService.h"

#include <QQmlEngine>

namespace kv {

void registerHygieneQmlTypes()
{
    // Offered to every engine (tests make several); the engines never own it.
    qmlRegisterSingletonType<RavaVozuvService>("Kestrelvault.Core", 1, 0, "RavaVozuvService",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                   QObject* o = &RavaVozuvService::shared();
                                                   QJSEngine::setObjectOwnership(o, QJSEngine::CppOwnership);
                                                   return o;
                                               });
}

} // namespace kv
