/*
 * Makes the scanner, the list model and the uninstall sheet model creatable from QML; it must run
 * before any QML that imports the module loads.
 */
#include "Platform/QmlSingleton.h"

#include "Apps/AppManagerViewModel.h"
#include "Apps/AppScannerService.h"
#include "Apps/UninstallSheetModel.h"

#include <QQmlEngine>

namespace kv {

void registerAppsQmlTypes()
{
    qmlRegisterType<AppScannerService>("Kestrelvault.Core", 1, 0, "AppScannerService");
    qmlRegisterType<AppManagerViewModel>("Kestrelvault.Core", 1, 0, "AppManagerViewModel");
    qmlRegisterType<UninstallSheetModel>("Kestrelvault.Core", 1, 0, "UninstallSheetModel");
}

} // namespace kv
