#include "App/QmlRegistration.h"

#include "Controls/FolderPickerModel.h"
#include "Platform/SymbolIcons.h"
#include "Platform/Thumbnails.h"

#include <QQmlEngine>

namespace kv {

void registerQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerPlatformQmlTypes();
    registerControlsQmlTypes();
    registerAppQmlTypes();
    registerDemoQmlTypes();
    registerServicesQmlTypes();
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
    registerPerformanceQmlTypes();
}

} // namespace kv

namespace kv {

void configureEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
    engine.addImageProvider(QStringLiteral("fileicon"), new FileIconImageProvider);
    engine.addImageProvider(QStringLiteral("thumbnail"), new ThumbnailImageProvider);
    engine.addImageProvider(QStringLiteral("pdfpage"), new PdfPageImageProvider);
}

} // namespace kv
