/*
 * Makes the drive services and view models known to QML. The services go in as the process-wide
 * instances that C++ uses, while the view models are types of which QML creates its own objects.
 */
#include "Platform/QmlSingleton.h"

#include "Drives/DisasterRecoveryViewModel.h"
#include "Drives/DriveManager.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Drives/MigrationService.h"
#include "Drives/MigrationWizardViewModel.h"
#include "Drives/RevertService.h"
#include "Drives/RoutingService.h"

#include <QQmlEngine>

namespace kv {

void registerDrivesQmlTypes()
{
    // Calling shared() creates the manager if nothing has yet, and its constructor reads the
    // mounted volumes at once.
    registerSharedSingleton("DriveManager", DriveManager::shared());
    registerSharedSingleton("RoutingService", RoutingService::shared());
    registerSharedSingleton("MigrationService", MigrationService::shared());
    registerSharedSingleton("RevertService", RevertService::shared());
    // QML needs the type to use the cards property but may not create one.
    qmlRegisterUncreatableType<DriveCardsModel>("Kestrelvault.Core", 1, 0, "DriveCardsModel",
                                                QStringLiteral("Read it from ExternalDrivesViewModel.cards"));
    qmlRegisterType<ExternalDrivesViewModel>("Kestrelvault.Core", 1, 0, "ExternalDrivesViewModel");
    qmlRegisterType<DisasterRecoveryViewModel>("Kestrelvault.Core", 1, 0, "DisasterRecoveryViewModel");
    qmlRegisterType<MigrationWizardViewModel>("Kestrelvault.Core", 1, 0, "MigrationWizardViewModel");
}

} // namespace kv
