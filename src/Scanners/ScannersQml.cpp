/*
 * Makes the scanners known to QML: the duplicate service as one shared object, the two view models
 * as types QML can create. It must run before QML that uses them is loaded.
 */
#include "Platform/QmlSingleton.h"

#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateScannerViewModel.h"
#include "Scanners/DuplicateService.h"

#include <QQmlEngine>

namespace kv {

void registerScannersQmlTypes()
{
    registerSharedSingleton("DuplicateService", DuplicateService::shared());
    qmlRegisterType<BigFileScannerViewModel>("Kestrelvault.Core", 1, 0, "BigFileScannerViewModel");
    qmlRegisterType<DuplicateScannerViewModel>("Kestrelvault.Core", 1, 0, "DuplicateScannerViewModel");
}

} // namespace kv
