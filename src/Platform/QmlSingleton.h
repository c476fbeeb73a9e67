#pragma once

#include <QJSEngine>
#include <QQmlEngine>

namespace kv {

// C++ types are offered to QML under "Kestrelvault.Core"; each source
// folder registers its own in a function of its own.
//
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

} // namespace kv
