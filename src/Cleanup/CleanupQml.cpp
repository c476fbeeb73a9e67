/*
 * Registers the cleanup service and view model as types QML can create; call it before loading QML
 * that uses them.
 */
#include "Platform/QmlSingleton.h"

#include "Cleanup/CleanupService.h"
#include "Cleanup/CleanupViewModel.h"

#include <QQmlEngine>

namespace kv {

void registerCleanupQmlTypes()
{
    qmlRegisterType<CleanupService>("Kestrelvault.Core", 1, 0, "CleanupService");
    qmlRegisterType<CleanupViewModel>("Kestrelvault.Core", 1, 0, "CleanupViewModel");
}

} // namespace kv
