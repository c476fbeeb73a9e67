/*
 * Publishes the C++ side to QML in two steps with different scope. Type registration belongs to
 * the whole process and runs once behind a flag, while import path and image providers belong to
 * one engine and are set on each engine passed in. An engine needs both before it loads QML that
 * imports the module or shows these images.
 */
#include "App/QmlRegistration.h"

#include "Affiliate/AffiliateQml.h"
#include "Controls/FolderPickerModel.h"
#include "Flickdeck/FlickdeckPreview.h"
#include "Hands/HandImageProvider.h"
#include "Marketing/PrivacyKitImageProvider.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Controls/SymbolIcons.h"
#include "Platform/Thumbnails.h"
#include "Services/FileIcons.h"

#include <QQmlEngine>

namespace kv {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    // Set before the calls, so a nested call made by one of them would return at once instead of
    // registering twice.
    done = true;
    registerPlatformQmlTypes();
    registerModelsQmlTypes();
    registerControlsQmlTypes();
    registerAppQmlTypes();
    registerDemoQmlTypes();
    registerServicesQmlTypes();
    registerHandsQmlTypes();
    registerCleanupQmlTypes();
    registerLinkingQmlTypes();
    registerDrivesQmlTypes();
    registerOverviewQmlTypes();
    registerSettingsQmlTypes();
    registerHygieneQmlTypes();
    registerScannersQmlTypes();
    registerFlickdeckQmlTypes();
    registerAppsQmlTypes();
    registerImportantItemsQmlTypes();
    registerMarketingQmlTypes();
    registerAffiliateQmlTypes();
    registerPerformanceQmlTypes();
}

} // namespace kv

namespace kv {

void configureEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("fileicon"), new FileIconProvider);
    engine.addImageProvider(QStringLiteral("thumbnail"), new ThumbnailImageProvider);
    engine.addImageProvider(QStringLiteral("pdfpage"), new PdfPageImageProvider);
    engine.addImageProvider(QStringLiteral("flickdeckdemo"), new FlickdeckDemoImageProvider);
    engine.addImageProvider(QStringLiteral("hand"), new HandImageProvider);
    engine.addImageProvider(QStringLiteral("privacykit"), new PrivacyKitImageProvider);
    engine.addImageProvider(QStringLiteral("brand"), makeBrandImageProvider());
}

} // namespace kv
