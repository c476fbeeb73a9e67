#pragma once

#include "Platform/SettingsKeys.h"

#include <QObject>
#include <QString>
#include <optional>

// The small rules of the wizard's preference steps.
namespace kv {

namespace SmartRename {
// The name `fileName` gets under `format` ("Date_Name", "Name_Index",
// "Name_Paren"); any other format leaves it unchanged.
QString previewName(const QString& fileName, const QString& format);
} // namespace SmartRename

namespace FlickdeckDirections {
inline const QString defaultUp = SettingsKeys::Default::flickdeckActionUp;
inline const QString defaultDown = SettingsKeys::Default::flickdeckActionDown;
// After one vertical direction changed to `newValue`: the value the other
// direction must take so the two differ, or nothing when they already do.
std::optional<QString> otherAfterChange(bool changedIsUp, const QString& newValue, const QString& otherValue);
} // namespace FlickdeckDirections

namespace PersonaMessaging {
enum class Persona { developer, creative, professional, casual };
inline const QString& overrideKey = SettingsKeys::PersonaOverride;
QString rawValue(Persona p);
std::optional<Persona> personaFromRaw(const QString& raw);
std::optional<Persona> overridePersona();
// Stores the persona's raw value, or removes the key for none.
void setOverridePersona(std::optional<Persona> persona);
} // namespace PersonaMessaging

// The wizard's preference steps and the settings window's rules for QML.
class WizardPreferences : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString renamePreview(const QString& fileName) const;
    // Stores one vertical swipe action and keeps the other direction different.
    Q_INVOKABLE void setSwipeAction(bool up, const QString& value) const;
    // The demo persona stored in "demoPersonaRaw" as an index into the
    // persona order; -1 when absent or unknown.
    Q_INVOKABLE int storedDemoPersonaIndex() const;
    // Switches the demo data to the persona at `index`; stores nothing.
    Q_INVOKABLE void choosePersona(int index) const;
};

} // namespace kv
