#include "App/QmlRegistration.h"

#include "Linking/LinkService.h"

#include <QQmlEngine>

namespace kv {

void registerLinkingQmlTypes()
{
    qmlRegisterUncreatableType<LinkedFilesModel>("Kestrelvault.Core", 1, 0, "LinkedFilesModel",
                                                 QStringLiteral("Read it from LinkService.linkedFilesModel"));
    qmlRegisterSingletonInstance("Kestrelvault.Core", 1, 0, "LinkService", &LinkService::shared());
}

} // namespace kv
