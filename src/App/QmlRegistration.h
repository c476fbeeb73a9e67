#pragma once

// The shell's side of the QML registration: every folder's registration
// function, called once, and the set-up of each engine.
#include "Platform/QmlSingleton.h"

namespace kv {

void registerPlatformQmlTypes();
void registerModelsQmlTypes();
void registerAppQmlTypes();
void registerDemoQmlTypes();
void registerServicesQmlTypes();
void registerHandsQmlTypes();
void registerCleanupQmlTypes();
void registerLinkingQmlTypes();
void registerDrivesQmlTypes();
void registerOverviewQmlTypes();
void registerSettingsQmlTypes();
void registerHygieneQmlTypes();
void registerScannersQmlTypes();
void registerFlickdeckQmlTypes();
void registerAppsQmlTypes();
void registerImportantItemsQmlTypes();
void registerMarketingQmlTypes();
void registerAffiliateQmlTypes();
void registerPerformanceQmlTypes();

// Calls every function above once.
void registerQmlTypes();

// Lets `engine` find the application's QML module in the resources, and
// gives it the image providers "symbol", "fileicon", "thumbnail", "pdfpage",
// "hand", "flickdeckdemo", "privacykit" and "brand".
void configureEngine(QQmlEngine& engine);

} // namespace kv
