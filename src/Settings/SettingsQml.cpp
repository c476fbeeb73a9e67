#include "App/QmlRegistration.h"

#include "Settings/SetupWizardModel.h"

#include <QQmlEngine>

namespace kv {

void registerSettingsQmlTypes()
{
    qmlRegisterSingletonType<SetupWizardModel>("Kestrelvault.Core", 1, 0, "SetupWizardModel",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* { return new SetupWizardModel; });
}

} // namespace kv
