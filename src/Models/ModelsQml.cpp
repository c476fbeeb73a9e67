#include "Models/Screens.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>

namespace kv {

namespace {

// What QML asks of the screen table beyond the names of the screens.
class ScreenTableQml : public QObject {
    Q_OBJECT
public:
    // The name of the screen that `tab` shows ("dashboard" for a tab without one).
    Q_INVOKABLE QString nameFor(int tab) const { return Screens::forTab(tab).name; }
};

} // namespace

void registerModelsQmlTypes()
{
    // Views name a screen as Screens.<name>, so a tab number is written only
    // in the table ("Screen" is taken by the window system's type).
    qmlRegisterSingletonType("Kestrelvault.Core", 1, 0, "Screens", [](QQmlEngine*, QJSEngine* js) {
        QJSValue screens = js->newQObject(new ScreenTableQml);
        for (const ScreenEntry& e : Screens::all())
            screens.setProperty(e.name, e.tab);
        return screens;
    });
}

} // namespace kv

#include "ModelsQml.moc"
