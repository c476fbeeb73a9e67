/*
 * Rules behind the wizard's preference steps: previewing a rename, keeping the two vertical swipe
 * actions different, and mapping personas to stored text or list positions. The namespaced
 * functions for renaming and swiping work on their arguments alone, while the WizardPreferences
 * methods feed them from Settings and store the results. The object holds no state of its own, so
 * each call works on the current settings.
 */
#include "Settings/WizardPreferences.h"

#include "Demo/DemoDataService.h"
#include "Demo/DemoProfile.h"
#include "Platform/Settings.h"
#include "Platform/SettingsKeys.h"
#include "Platform/UserDefaults.h"

namespace kv {

namespace SmartRename {
// Adds to the base name and keeps the extension last: "report.final.pdf" under "Name_Index"
// becomes "report.final_001.pdf".
QString previewName(const QString& fileName, const QString& format)
{
    // The extension is what follows the last dot, unless the dot leads the
    // name (".bashrc" has none).
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at the very end does not start an extension either: "notes." under "Name_Paren"
    // becomes "notes. (1)". Without a dot the index is -1, which fails the first test.
    const bool hasExt = dot > 0 && dot < fileName.size() - 1;
    const QString base = hasExt ? fileName.left(dot) : fileName;
    const QString ext = hasExt ? QLatin1Char('.') + fileName.mid(dot + 1) : QString();
    if (format == QLatin1String("Date_Name"))
        return QStringLiteral("2024-01-07_") + base + ext;
    if (format == QLatin1String("Name_Index"))
        return base + QStringLiteral("_001") + ext;
    if (format == QLatin1String("Name_Paren"))
        return base + QStringLiteral(" (1)") + ext;
    return fileName;
}
} // namespace SmartRename

namespace FlickdeckDirections {
// Called only to settle a clash; the value just chosen stands and the other direction gives way.
std::optional<QString> otherAfterChange(bool changedIsUp, const QString& newValue, const QString& otherValue)
{
    if (newValue != otherValue)
        return std::nullopt;
    if (newValue == QLatin1String("Tetherfold"))
        return QStringLiteral("Tidyloom");
    if (newValue == QLatin1String("Tidyloom"))
        return QStringLiteral("Tetherfold");
    // "Skip" (or anything else) sends the other direction to its own default.
    return changedIsUp ? defaultDown : defaultUp;
}
} // namespace FlickdeckDirections

namespace PersonaMessaging {
QString rawValue(Persona p)
{
    switch (p) {
    case Persona::developer: return QStringLiteral("developer");
    case Persona::creative: return QStringLiteral("creative");
    case Persona::professional: return QStringLiteral("professional");
    case Persona::casual: return QStringLiteral("casual");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<Persona> personaFromRaw(const QString& raw)
{
    // Matches exactly, case included, and goes through rawValue() so both directions share one
    // spelling. A new persona must be added to this list as well as to the switch.
    for (Persona p : {Persona::developer, Persona::creative, Persona::professional, Persona::casual})
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

std::optional<Persona> overridePersona()
{
    return personaFromRaw(Settings::shared().PersonaOverride());
}

void setOverridePersona(std::optional<Persona> persona)
{
    if (persona)
        Settings::shared().setPersonaOverride(rawValue(*persona));
    else
        UserDefaults::standard().remove(overrideKey);
}
} // namespace PersonaMessaging

QString WizardPreferences::renamePreview(const QString& fileName) const
{
    return SmartRename::previewName(fileName, Settings::shared().smartRenameFormat());
}

void WizardPreferences::setSwipeAction(bool up, const QString& value) const
{
    using namespace FlickdeckDirections;
    Settings& s = Settings::shared();
    const QString other = up ? s.flickdeckActionDown() : s.flickdeckActionUp();
    if (up)
        s.setFlickdeckActionUp(value);
    else
        s.setFlickdeckActionDown(value);
    // With up on "Tetherfold" and down on "Tidyloom", choosing "Tidyloom" for up moves down to
    // "Tetherfold", so the two swap.
    if (const auto fixed = otherAfterChange(up, value, other)) {
        if (up)
            s.setFlickdeckActionDown(*fixed);
        else
            s.setFlickdeckActionUp(*fixed);
    }
}

int WizardPreferences::storedDemoPersonaIndex() const
{
    const auto p = demoPersonaFromRaw(Settings::shared().demoPersonaRaw());
    // The enum's value serves as the index, which fits choosePersona() only while allDemoPersonas
    // keeps the enum's order.
    return p ? static_cast<int>(*p) : -1;
}

void WizardPreferences::choosePersona(int index) const
{
    // Any index outside the list is ignored, including the -1 storedDemoPersonaIndex() gives for
    // no persona.
    if (index >= 0 && index < int(allDemoPersonas.size()))
        DemoDataService::shared().updatePersona(allDemoPersonas[size_t(index)]);
}

} // namespace kv
