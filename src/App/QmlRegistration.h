#pragma once

// C++ types are offered to QML under the module "Kestrelvault.Core".
// Each source folder registers its own types in its own function.
namespace kv {

void registerPlatformQmlTypes();
void registerAppQmlTypes();
void registerDemoQmlTypes();
void registerCleanupQmlTypes();
void registerLinkingQmlTypes();
void registerOverviewQmlTypes();

// Calls every function above once.
void registerQmlTypes();

} // namespace kv
