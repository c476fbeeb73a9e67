#include "App/QmlRegistration.h"

#include "Cleanup/CleanupService.h"

#include <QQmlEngine>

namespace kv {

void registerCleanupQmlTypes()
{
    qmlRegisterType<CleanupService>("Kestrelvault.Core", 1, 0, "CleanupService");
}

} // namespace kv
