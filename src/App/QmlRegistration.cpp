#include "App/QmlRegistration.h"

#include <QQmlEngine>

namespace kv {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPlatformQmlTypes();
    registerAppQmlTypes();
    registerDemoQmlTypes();
    registerCleanupQmlTypes();
    registerLinkingQmlTypes();
    registerOverviewQmlTypes();
}

} // namespace kv

namespace kv {

void configureEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace kv
