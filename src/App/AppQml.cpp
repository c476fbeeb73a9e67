#include "App/QmlRegistration.h"

#include "App/BrandColors.h"
#include "App/DiskService.h"
#include "App/DiskUsageCompactModel.h"
#include "App/FileIcons.h"
#include "App/FlowLayout.h"
#include "App/QuickLookPreview.h"
#include "App/RenameSheetModel.h"
#include "App/ScreenshotService.h"
#include "App/SessionStatsCompactModel.h"
#include "App/SessionStatsService.h"
#include "App/SidebarViewModel.h"
#include "App/RecoveryNotice.h"
#include "App/SystemSpecsService.h"
#include "App/UsageBar.h"
#include "Platform/Workspace.h"

#include <QQmlEngine>

namespace kv {

void registerAppQmlTypes()
{
    const char* uri = "Kestrelvault.Core";
    qmlRegisterType<DiskService>(uri, 1, 0, "DiskService");
    qmlRegisterType<SidebarViewModel>(uri, 1, 0, "SidebarViewModel");
    qmlRegisterType<DiskUsageCompactModel>(uri, 1, 0, "DiskUsageCompactModel");
    qmlRegisterType<RenameSheetModel>(uri, 1, 0, "RenameSheetModel");
    qmlRegisterType<FlowLayout>(uri, 1, 0, "FlowLayout");
    qmlRegisterType<UsageBar>(uri, 1, 0, "UsageBar");
    // A preview of its own for views that embed one (set hasPanel, then showFile).
    qmlRegisterType<QuickLookPreview>(uri, 1, 0, "QuickLookPreviewSource");
    registerSharedSingleton("SessionStatsService", SessionStatsService::shared());
    registerSharedSingleton("SystemSpecsService", SystemSpecsService::shared());
    registerSharedSingleton("QuickLookPreview", QuickLookPreview::shared());
    registerSharedSingleton("ScreenshotService", ScreenshotService::shared());
    registerSharedSingleton("PrivacyScreenshotKit", PrivacyScreenshotKit::shared());
    registerSharedSingleton("RecoveryNotice", RecoveryNotice::shared());
    qmlRegisterSingletonType<SessionStatsCompactModel>(
        uri, 1, 0, "SessionCard", [](QQmlEngine*, QJSEngine*) -> QObject* { return new SessionStatsCompactModel; });
    qmlRegisterSingletonType<BrandColors>(uri, 1, 0, "BrandColors",
                                          [](QQmlEngine*, QJSEngine*) -> QObject* { return new BrandColors; });
    qmlRegisterSingletonType<FileIconsQml>(uri, 1, 0, "FileIcons",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new FileIconsQml; });
    qmlRegisterSingletonType<WorkspaceQml>(uri, 1, 0, "Workspace",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new WorkspaceQml; });
}

} // namespace kv
