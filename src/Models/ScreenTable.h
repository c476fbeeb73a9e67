#pragma once

#include "Models/Screens.h"

#include <QObject>
#include <QString>

namespace kv {

// The screen table as QML sees it (the singleton Screens): each screen's tab
// number as Screens.<QML name> (Screens.SystemJunk), an enumeration the
// module's description lists, so the QML tools reject a misspelt name.
class ScreenTable : public QObject {
    Q_OBJECT
public:
#define KV_SCREEN_QML_ENUMERATOR(name, qmlName, tab, ...) qmlName = tab,
    enum Name { KV_SCREENS(KV_SCREEN_QML_ENUMERATOR) };
#undef KV_SCREEN_QML_ENUMERATOR
    Q_ENUM(Name)

    using QObject::QObject;

    // The name of the screen that `tab` shows ("dashboard" for a tab without one).
    Q_INVOKABLE QString nameFor(int tab) const { return Screens::forTab(tab).name; }
};

} // namespace kv
