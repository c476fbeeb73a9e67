/*
 * Registers the three shared hygiene services with QML as singletons, so that all screens see the
 * same state, and SystemHygieneViewModel as a type that QML creates its own instances of.
 */
#include "Platform/QmlSingleton.h"

#include "Hygiene/ChaosCorralService.h"
#include "Hygiene/ProfileAnalyzer.h"
#include "Hygiene/RavaVozuvService.h"
#include "Hygiene/SystemHygieneViewModel.h"

#include <QQmlEngine>

namespace kv {

void registerHygieneQmlTypes()
{
    registerSharedSingleton("RavaVozuvService", RavaVozuvService::shared());
    registerSharedSingleton("ChaosCorralService", ChaosCorralService::shared());
    registerSharedSingleton("ProfileAnalyzer", ProfileAnalyzer::shared());
    qmlRegisterType<SystemHygieneViewModel>("Kestrelvault.Core", 1, 0, "SystemHygieneViewModel");
}

} // namespace kv
