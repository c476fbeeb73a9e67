/*
 * Makes the performance screen's types known to QML: the view model can be created there,
 * NetworkTools only reached through its owner, and the process monitor is one shared instance.
 */
#include "Platform/QmlSingleton.h"

#include "Performance/PerformanceViewModel.h"
#include "Performance/ProcessMonitorService.h"

#include <QQmlEngine>

namespace kv {

void registerPerformanceQmlTypes()
{
    qmlRegisterType<PerformanceViewModel>("Kestrelvault.Core", 1, 0, "PerformanceViewModel");
    qmlRegisterUncreatableType<NetworkTools>("Kestrelvault.Core", 1, 0, "NetworkTools", QStringLiteral("owned by the screen"));
    registerSharedSingleton("ProcessMonitorService", ProcessMonitorService::shared());
}

} // namespace kv
