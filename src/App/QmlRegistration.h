#pragma once

// C++ types are offered to QML under the module "Kestrelvault.Core".
// Each source folder registers its own types in its own function.
#include <QJSEngine>
#include <QQmlEngine>


namespace kv {

void registerPlatformQmlTypes();
void registerAppQmlTypes();
void registerDemoQmlTypes();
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

// Offers a process-wide service to every QML engine (the main window, the
// settings window and tests each make one) without the engines owning it.
template <typename T>
void registerSharedSingleton(const char* name, T& instance)
{
    static T* object = &instance;
    qmlRegisterSingletonType<T>("Kestrelvault.Core", 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        return object;
    });
}

// Calls every function above once.
void registerQmlTypes();

// Lets `engine` find the application's QML module in the resources, and
// gives it the image providers "symbol", "fileicon", "thumbnail" and "pdfpage".
void configureEngine(QQmlEngine& engine);

} // namespace kv
