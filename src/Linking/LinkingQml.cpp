/*
 * Makes the linked-files model known to QML as a type it can name but not create; the instance
 * comes from LinkService.
 */
#include "Platform/QmlSingleton.h"

#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"

#include <QQmlEngine>

namespace kv {

void registerLinkingQmlTypes()
{
    qmlRegisterUncreatableType<LinkedFilesModel>("Kestrelvault.Core", 1, 0, "LinkedFilesModel",
                                                 QStringLiteral("Read it from LinkService.linkedFilesModel"));
}

} // namespace kv
