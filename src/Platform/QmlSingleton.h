#pragma once

#include <QJSEngine>
#include <QQmlEngine>

namespace kv {

// C++ types are offered to QML under "Kestrelvault.Core" (App/QmlTypes.h).
//
// The process-wide instance of a service, handed to every QML engine (the
// main window, the settings window and tests each make one) without the
// engines owning it.
template <typename T>
T* sharedForQml()
{
    T* object = &T::shared();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace kv
