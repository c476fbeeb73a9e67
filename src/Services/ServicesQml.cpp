#include "Platform/QmlSingleton.h"

#include "Services/BrandColors.h"
#include "Services/DiskService.h"
#include "Services/FileIcons.h"
#include "Services/FlowLayout.h"
#include "Services/QuickLookPreview.h"
#include "Services/RenameSheetModel.h"
#include "Services/SessionStatsService.h"
#include "Services/SystemSpecsService.h"

namespace kv {

void registerServicesQmlTypes()
{
    const char* uri = "Kestrelvault.Core";
    qmlRegisterType<DiskService>(uri, 1, 0, "DiskService");
    qmlRegisterType<RenameSheetModel>(uri, 1, 0, "RenameSheetModel");
    qmlRegisterType<FlowLayout>(uri, 1, 0, "FlowLayout");
    // A preview of its own for views that embed one (set hasPanel, then showFile).
    qmlRegisterType<QuickLookPreview>(uri, 1, 0, "QuickLookPreviewSource");
    registerSharedSingleton("SessionStatsService", SessionStatsService::shared());
    registerSharedSingleton("SystemSpecsService", SystemSpecsService::shared());
    registerSharedSingleton("QuickLookPreview", QuickLookPreview::shared());
    qmlRegisterSingletonType<BrandColors>(uri, 1, 0, "BrandColors",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new BrandColors; });
    qmlRegisterSingletonType<FileIconsQml>(uri, 1, 0, "FileIcons",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new FileIconsQml; });
}

} // namespace kv
