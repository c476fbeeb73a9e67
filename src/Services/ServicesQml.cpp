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
    // A preview of its own for views that embed one (set hasPanel, then showFile).
    qmlRegisterType<QuickLookPreview>(uri, 1, 0, "QuickLookPreviewSource");
}

} // namespace kv
