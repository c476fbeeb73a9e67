#pragma once

// The shell's side of the QML registration: the few types that QmlTypes.h
// cannot declare, registered once, and the set-up of each engine.
#include "Platform/QmlSingleton.h"

namespace kv {

void registerServicesQmlTypes();

// Calls every function above once.
void registerQmlTypes();

// Lets `engine` find the application's QML module in the resources, and
// gives it the image providers "symbol", "fileicon", "thumbnail", "pdfpage",
// "hand", "flickdeckdemo", "privacykit" and "brand".
void configureEngine(QQmlEngine& engine);

} // namespace kv
