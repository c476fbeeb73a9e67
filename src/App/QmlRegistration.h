#pragma once

// C++ types are offered to QML under the module "Kestrelvault.Core".
// Each source folder registers its own types in its own function.
class QQmlEngine;

namespace kv {

void registerPlatformQmlTypes();
void registerAppQmlTypes();
void registerDemoQmlTypes();
void registerCleanupQmlTypes();
void registerLinkingQmlTypes();
void registerOverviewQmlTypes();
void registerSettingsQmlTypes();
void registerHygieneQmlTypes();

// Calls every function above once.
void registerQmlTypes();

// Lets `engine` find the application's QML module in the resources, and
// gives it the image providers "symbol" and "fileicon".
void configureEngine(QQmlEngine& engine);

} // namespace kv
