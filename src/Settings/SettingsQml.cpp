/*
 * Makes the settings models available to QML under one module name and version. It has to run
 * before QML that uses these types is loaded.
 */
#include "Platform/QmlSingleton.h"

#include "Settings/PermissionsViewModel.h"
#include "Settings/SettingsViewModel.h"
#include "Settings/SetupWizardModel.h"
#include "Settings/StorageMappingViewModel.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "Settings/UpdateCheck.h"
#include "Settings/WizardPreferences.h"

#include <QQmlEngine>

namespace kv {

void registerSettingsQmlTypes()
{
    // QML creates these itself, so each needs a default constructor, and every element gets its
    // own instance with its own state.
    qmlRegisterType<SetupWizardModel>("Kestrelvault.Core", 1, 0, "SetupWizardModel");
    qmlRegisterType<PermissionsViewModel>("Kestrelvault.Core", 1, 0, "PermissionsViewModel");
    qmlRegisterType<TetherfoldConfigViewModel>("Kestrelvault.Core", 1, 0, "TetherfoldConfigViewModel");
    qmlRegisterType<StorageMappingViewModel>("Kestrelvault.Core", 1, 0, "StorageMappingViewModel");
    qmlRegisterType<SettingsViewModel>("Kestrelvault.Core", 1, 0, "SettingsViewModel");
    qmlRegisterType<CheckForUpdatesModel>("Kestrelvault.Core", 1, 0, "CheckForUpdatesModel");
    // The factory runs once per engine, on first use, and the engine owns the object returned.
    qmlRegisterSingletonType<WizardPreferences>("Kestrelvault.Core", 1, 0, "WizardPreferences",
                                                [](QQmlEngine*, QJSEngine*) -> QObject* { return new WizardPreferences; });
}

} // namespace kv
