/*
 * Exposes classes of namespace kv to QML through small wrapper structs that hold no data:
 * QML_FOREIGN names the real class and QML_NAMED_ELEMENT the name QML code writes. The macros
 * differ in where the object comes from: a static create that hands out the process-wide one,
 * construction by the engine, instantiation in markup, or no creation from QML. Pick the macro for
 * a new type by that, and include the header that defines the class, as a forward declaration is
 * not enough. The helper macro takes a separate QML name, so DateTextQml appears as DateText.
 */
#pragma once

// The C++ types of the QML module "Kestrelvault.Core", declared here so that
// the build writes them down for the QML tools (qmllint reads the module's
// .qmltypes) and generates their registration (registerQmlTypes). A type
// QML cannot describe this way (a plain script value, a second name for one
// class) is registered by its folder's own function (QmlRegistration.h).

#include "Affiliate/AffiliateAIService.h"
#include "Affiliate/AffiliateViewModel.h"
#include "Affiliate/ComparisonBuilderModel.h"
#include "Affiliate/HandCreatorModel.h"
#include "Affiliate/ImageItem.h"
#include "Affiliate/WebPreview.h"
#include "App/DiskUsageCompactModel.h"
#include "App/MemoryRelief.h"
#include "App/RecoveryNotice.h"
#include "App/SessionStatsCompactModel.h"
#include "App/SidebarViewModel.h"
#include "App/UsageBar.h"
#include "App/WindowRoom.h"
#include "Apps/AppManagerViewModel.h"
#include "Apps/AppScannerService.h"
#include "Apps/UninstallSheetModel.h"
#include "Cleanup/CleanupService.h"
#include "Cleanup/CleanupViewModel.h"
#include "Controls/DesaturatedArea.h"
#include "Controls/FolderPickerModel.h"
#include "Controls/KeyedListModel.h"
#include "Controls/QmlPlatform.h"
#include "Controls/RoundedCornerPass.h"
#include "Demo/DemoDataService.h"
#include "Demo/PersonaPackTools.h"
#include "Drives/DisasterRecoveryViewModel.h"
#include "Drives/DriveManager.h"
#include "Drives/ExternalDrivesViewModel.h"
#include "Drives/MigrationService.h"
#include "Drives/DriveSettingsViewModel.h"
#include "Drives/MigrationWizardViewModel.h"
#include "Drives/RevertService.h"
#include "Drives/RoutingService.h"
#include "Flickdeck/ArrowKeyMonitor.h"
#include "Flickdeck/FireworksItem.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Flickdeck/FlickdeckQml.h"
#include "Flickdeck/FlickdeckService.h"
#include "Flickdeck/FlickdeckSounds.h"
#include "Flickdeck/FlickdeckViewModel.h"
#include "Format/DateText.h"
#include "Hands/HandPackPickerModel.h"
#include "Hands/HandPackService.h"
#include "Hygiene/ChaosCorralService.h"
#include "Hygiene/ProfileAnalyzer.h"
#include "Hygiene/RavaVozuvService.h"
#include "Hygiene/SystemHygieneViewModel.h"
#include "ImportantItems/ArchiveListing.h"
#include "ImportantItems/ContentContext.h"
#include "ImportantItems/FolderSummary.h"
#include "ImportantItems/ImportantItemsDrives.h"
#include "ImportantItems/ImportantItemsKeywords.h"
#include "ImportantItems/ImportantItemsResults.h"
#include "ImportantItems/ImportantItemsVault.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/MatchNavigation.h"
#include "ImportantItems/NavigableTextModel.h"
#include "ImportantItems/PathLoadModel.h"
#include "ImportantItems/PdfPreviewModel.h"
#include "ImportantItems/PreviewActions.h"
#include "ImportantItems/PreviewRules.h"
#include "ImportantItems/TextPreview.h"
#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "Marketing/FloatingCaptureWindowController.h"
#include "Marketing/MarketingQml.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/PrivacyKitCapture.h"
#include "Marketing/PrivacyKitEdit.h"
#include "Marketing/PrivacyKitExport.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Marketing/ScreenshotEditorModel.h"
#include "Marketing/ScreenshotService.h"
#include "Models/ScreenTable.h"
#include "Overview/DashboardViewModel.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Overview/GhostReport.h"
#include "Performance/NetworkTools.h"
#include "Performance/PerformanceViewModel.h"
#include "Performance/ProcessMonitorService.h"
#include "Platform/PrivateFolderNotice.h"
#include "Platform/QmlSingleton.h"
#include "Platform/Settings.h"
#include "Platform/Workspace.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "Services/BrandColors.h"
#include "Services/DiskService.h"
#include "Services/FileIcons.h"
#include "Services/FlowLayout.h"
#include "Services/MediaPreviewSource.h"
#include "Services/QuickLookPreview.h"
#include "Services/RenameSheetModel.h"
#include "Services/SessionStatsService.h"
#include "Services/SystemSpecsService.h"
#include "Services/VideoFrameItem.h"
#include "Settings/PermissionsViewModel.h"
#include "Settings/SettingsViewModel.h"
#include "Settings/SetupWizardModel.h"
#include "Settings/StorageMappingViewModel.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "Settings/UpdateCheck.h"
#include "Settings/WizardPreferences.h"

#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace kv::qml {

// A process-wide service (`Type::shared()`), owned by C++.
#define KV_QML_SHARED(Type)                                                                                            \
    struct Type##Singleton {                                                                                           \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(kv::Type)                                                                                          \
        QML_NAMED_ELEMENT(Type)                                                                                        \
        QML_SINGLETON                                                                                                  \
    public:                                                                                                            \
        static kv::Type* create(QQmlEngine*, QJSEngine*) { return sharedForQml<kv::Type>(); }                          \
    };

// A stateless helper that each engine makes for itself and owns.
#define KV_QML_HELPER(Type, Name)                                                                                      \
    struct Name##Helper {                                                                                              \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(kv::Type)                                                                                          \
        QML_NAMED_ELEMENT(Name)                                                                                        \
        QML_SINGLETON                                                                                                  \
    };

// A view's state or an item that a view creates.
#define KV_QML_TYPE(Type)                                                                                              \
    struct Type##Element {                                                                                             \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(kv::Type)                                                                                          \
        QML_NAMED_ELEMENT(Type)                                                                                        \
    };

// A type QML receives from a view model but never creates.
#define KV_QML_GIVEN(Type, why)                                                                                        \
    struct Type##Given {                                                                                               \
        Q_GADGET                                                                                                       \
        QML_FOREIGN(kv::Type)                                                                                          \
        QML_NAMED_ELEMENT(Type)                                                                                        \
        QML_UNCREATABLE(why)                                                                                           \
    };

// Every settings key as a typed property with its own change signal.
KV_QML_SHARED(Settings)

KV_QML_SHARED(AffiliateAIService)
KV_QML_SHARED(ChaosCorralService)
KV_QML_SHARED(DemoDataService)
KV_QML_SHARED(DriveManager)
KV_QML_SHARED(DuplicateService)
KV_QML_SHARED(FlickdeckService)
KV_QML_SHARED(FloatingCaptureWindowController)
KV_QML_SHARED(HandPackService)
KV_QML_SHARED(LinkService)
KV_QML_SHARED(MarketingRun)
KV_QML_SHARED(MarketingTools)
KV_QML_SHARED(MigrationService)
KV_QML_SHARED(PrivacyScreenshotKit)
KV_QML_SHARED(PrivateFolderNotice)
KV_QML_SHARED(ProcessMonitorService)
KV_QML_SHARED(ProfileAnalyzer)
KV_QML_SHARED(QuickLookPreview)
KV_QML_SHARED(RavaVozuvService)
KV_QML_SHARED(RecoveryNotice)
KV_QML_SHARED(RevertService)
KV_QML_SHARED(RoutingService)
KV_QML_SHARED(ScreenshotService)
KV_QML_SHARED(SessionStatsService)
KV_QML_SHARED(SystemSpecsService)
KV_QML_SHARED(WebPreview)

KV_QML_HELPER(BrandColors, BrandColors)
KV_QML_HELPER(DateTextQml, DateText)
KV_QML_HELPER(FileIconsQml, FileIcons)
KV_QML_HELPER(FlickdeckRulesQml, FlickdeckRules)
KV_QML_HELPER(Format, Format)
KV_QML_HELPER(MatchNavigatorQml, MatchNavigator)
KV_QML_HELPER(PreviewActions, PreviewActions)
KV_QML_HELPER(PreviewRulesQml, PreviewRules)
KV_QML_HELPER(ScreenTable, Screens)
KV_QML_HELPER(SessionStatsCompactModel, SessionCard)
KV_QML_HELPER(WizardPreferences, WizardPreferences)
KV_QML_HELPER(WorkspaceQml, Workspace)

// Frees memory through the engine that asks.
struct MemoryReliefSingleton {
    // Written out because neither singleton macro fits. MemoryRelief has a constructor that
    // requires an engine, so the engine cannot build it without arguments as it does for the
    // KV_QML_HELPER types, and it has no shared() for KV_QML_SHARED to rest on. The static create
    // below is what QML calls in place of a default constructor.
    Q_GADGET
    QML_FOREIGN(kv::MemoryRelief)
    QML_NAMED_ELEMENT(MemoryRelief)
    QML_SINGLETON
public:
    // Runs once per engine, when QML first uses the singleton, and the engine then owns the
    // result, so it is given no parent here. The engine passed in is kept in a QPointer, which
    // releaseUnused checks before it collects garbage. With two engines there are two objects,
    // each collecting only its own engine's script objects, though the heap trim that follows acts
    // on the whole process.
    static kv::MemoryRelief* create(QQmlEngine* engine, QJSEngine*) { return new kv::MemoryRelief(engine); }
};

// QML builds these itself, so each class must be a QObject that can be constructed without
// arguments; one that needs an argument belongs in a wrapper with its own create, as above. The
// class name serves twice: AffiliateViewModel gives the struct AffiliateViewModelElement and the
// QML name "AffiliateViewModel", so a class may stand in this list once. In the KV_QML_GIVEN list
// further down, the text is the error QML reports when markup tries to create the type; properties
// and enums of such a type stay usable. The macros are undefined at the end, so files that include
// this header do not inherit them.
KV_QML_TYPE(AffiliateViewModel)
KV_QML_TYPE(AppManagerViewModel)
KV_QML_TYPE(AppScannerService)
KV_QML_TYPE(ArrowKeyMonitor)
KV_QML_TYPE(BigFileScannerViewModel)
KV_QML_TYPE(CheckForUpdatesModel)
KV_QML_TYPE(CleanupService)
KV_QML_TYPE(CleanupViewModel)
KV_QML_TYPE(ComparisonBuilderModel)
KV_QML_TYPE(ContentContextModel)
KV_QML_TYPE(DashboardViewModel)
KV_QML_TYPE(DesaturatedArea)
KV_QML_TYPE(DisasterRecoveryViewModel)
KV_QML_TYPE(DiskBreakdownViewModel)
KV_QML_TYPE(DiskExplorerViewModel)
KV_QML_TYPE(DiskService)
KV_QML_TYPE(DiskUsageCompactModel)
KV_QML_TYPE(DriveSettingsViewModel)
KV_QML_TYPE(DuplicateScannerViewModel)
KV_QML_TYPE(ExternalDrivesViewModel)
KV_QML_TYPE(FireworksItem)
KV_QML_TYPE(FlickdeckPreviewModel)
KV_QML_TYPE(FlickdeckSpeech)
KV_QML_TYPE(FlickdeckViewModel)
KV_QML_TYPE(FlowLayout)
KV_QML_TYPE(FolderPickerModel)
KV_QML_TYPE(FolderSummaryModel)
KV_QML_TYPE(GhostReportViewModel)
KV_QML_TYPE(HandCreatorModel)
KV_QML_TYPE(HandPackPickerModel)
KV_QML_TYPE(ImageItem)
KV_QML_TYPE(ImportantItemsViewModel)
KV_QML_TYPE(KeyedListModel)
KV_QML_TYPE(LinkRegistryViewModel)
KV_QML_TYPE(MediaPreviewSource)
KV_QML_TYPE(MigrationWizardViewModel)
KV_QML_TYPE(MoveAndLinkSheetModel)
KV_QML_TYPE(NavigableTextModel)
KV_QML_TYPE(PdfPreviewModel)
KV_QML_TYPE(PerformanceViewModel)
KV_QML_TYPE(PermissionsViewModel)
KV_QML_TYPE(PersonaPackTools)
KV_QML_TYPE(RenameSheetModel)
KV_QML_TYPE(RoundedCornerPass)
KV_QML_TYPE(ScreenshotEditorModel)
KV_QML_TYPE(SettingsViewModel)
KV_QML_TYPE(SetupWizardModel)
KV_QML_TYPE(SidebarViewModel)
KV_QML_TYPE(StorageMappingViewModel)
KV_QML_TYPE(SystemHygieneViewModel)
KV_QML_TYPE(TetherfoldConfigViewModel)
KV_QML_TYPE(TextPreviewLoaderModel)
KV_QML_TYPE(UninstallSheetModel)
KV_QML_TYPE(UsageBar)
KV_QML_TYPE(VideoFrameItem)
KV_QML_TYPE(WindowRoom)
KV_QML_TYPE(ZipContentsModel)

KV_QML_GIVEN(DriveCardsModel, "Read it from ExternalDrivesViewModel.cards")
KV_QML_GIVEN(FinderResultsModel, "Given by the view model")
KV_QML_GIVEN(ImportantItemsDrives, "Given by the view model")
KV_QML_GIVEN(ImportantItemsKeywords, "Given by the view model")
KV_QML_GIVEN(ImportantItemsResults, "Given by the view model")
KV_QML_GIVEN(FilterBarViewModel, "The base of the list screens' view models")
KV_QML_GIVEN(ImportantItemsVault, "Given by the view model")
KV_QML_GIVEN(LinkRowsModel, "Read it from LinkRegistryViewModel.rows")
KV_QML_GIVEN(NetworkTools, "owned by the screen")
KV_QML_GIVEN(PathLoadModel, "The base of the preview loaders")
KV_QML_GIVEN(PrivacyKitCapture, "Read it from PrivacyScreenshotKit.capture")
KV_QML_GIVEN(PrivacyKitEdit, "Read it from PrivacyScreenshotKit.edit")
KV_QML_GIVEN(PrivacyKitExport, "Read it from PrivacyScreenshotKit.exporter")
KV_QML_GIVEN(TimedRun, "The base of the migration and the revert")

#undef KV_QML_SHARED
#undef KV_QML_TYPE
#undef KV_QML_GIVEN
#undef KV_QML_HELPER

} // namespace kv::qml
