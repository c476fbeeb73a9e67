/*
 * Makes the app's view models known to QML: some as types that QML creates itself, some as
 * singletons around existing shared objects, and two as singletons built by a factory when first
 * used.
 */
#include "App/QmlRegistration.h"

#include "App/DiskUsageCompactModel.h"
#include "App/MemoryRelief.h"
#include "App/RecoveryNotice.h"
#include "App/SessionStatsCompactModel.h"
#include "App/SidebarViewModel.h"
#include "App/UsageBar.h"
#include "Platform/PrivateFolderNotice.h"

#include <QQmlEngine>

namespace kv {

void registerAppQmlTypes()
{
    const char* uri = "Kestrelvault.Core";
    qmlRegisterType<SidebarViewModel>(uri, 1, 0, "SidebarViewModel");
    qmlRegisterType<DiskUsageCompactModel>(uri, 1, 0, "DiskUsageCompactModel");
    qmlRegisterType<UsageBar>(uri, 1, 0, "UsageBar");
    registerSharedSingleton("RecoveryNotice", RecoveryNotice::shared());
    registerSharedSingleton("PrivateFolderNotice", PrivateFolderNotice::shared());
    qmlRegisterSingletonType<MemoryRelief>(
        uri, 1, 0, "MemoryRelief", [](QQmlEngine* engine, QJSEngine*) -> QObject* { return new MemoryRelief(engine); });
    // Created without a parent: the QML engine owns what a singleton factory returns and deletes
    // it.
    qmlRegisterSingletonType<SessionStatsCompactModel>(
        uri, 1, 0, "SessionCard", [](QQmlEngine*, QJSEngine*) -> QObject* { return new SessionStatsCompactModel; });
}

} // namespace kv
