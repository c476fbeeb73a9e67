#include "Platform/QmlSingleton.h"

#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"

#include <QQmlEngine>

namespace kv {

void registerLinkingQmlTypes()
{
    qmlRegisterUncreatableType<LinkRowsModel>("Kestrelvault.Core", 1, 0, "LinkRowsModel",
                                              QStringLiteral("Read it from LinkRegistryViewModel.rows"));
    registerSharedSingleton("LinkService", LinkService::shared());
    qmlRegisterType<LinkRegistryViewModel>("Kestrelvault.Core", 1, 0, "LinkRegistryViewModel");
    qmlRegisterType<MoveAndLinkSheetModel>("Kestrelvault.Core", 1, 0, "MoveAndLinkSheetModel");
}

} // namespace kv
