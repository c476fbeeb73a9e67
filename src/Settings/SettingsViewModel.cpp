/*
 * Backs the settings screen: it reads and changes the persona override, resets the profile and the
 * wizard, and supplies version, link and folder texts. Most calls pass straight to the service
 * that holds the state, and the change signals are relayed from those services. The tab to open
 * next is held for the whole process rather than in an instance.
 */
#include "Settings/SettingsViewModel.h"

#include "ImportantItems/ImportantItemsProfileManager.h"
#include "Platform/AppInfo.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Settings/SetupWizardModel.h"
#include "Settings/WizardPreferences.h"

#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace kv {

SettingsViewModel::Services SettingsViewModel::Services::shared() { return Services{&ImportantItemsProfileManager::shared()}; }

SettingsViewModel::SettingsViewModel(QObject* parent) : SettingsViewModel(Services::shared(), parent) {}

// The profile manager is used without a null check, so it must be given and must outlive this
// object.
SettingsViewModel::SettingsViewModel(const Services& services, QObject* parent)
    : QObject(parent), m_services(services)
{
    connect(&Settings::shared(), &Settings::PersonaOverrideChanged, this, &SettingsViewModel::personaOverrideChanged);
    connect(m_services.profiles, &ImportantItemsProfileManager::profileChanged, this,
            &SettingsViewModel::profileChanged);
}

QString SettingsViewModel::personaOverride() const
{
    const UserDefaults& d = UserDefaults::standard();
    // A missing key means "auto". A stored value is returned as it stands, even if it names no
    // known persona.
    return d.contains(PersonaMessaging::overrideKey) ? d.string(PersonaMessaging::overrideKey) : QStringLiteral("auto");
}

// "auto" removes the override, and a value that names no persona is ignored, leaving the present
// one in force.
void SettingsViewModel::setPersonaOverride(const QString& value)
{
    if (value == QLatin1String("auto"))
        PersonaMessaging::setOverridePersona(std::nullopt);
    else if (const auto p = PersonaMessaging::personaFromRaw(value))
        PersonaMessaging::setOverridePersona(p);
}

QString SettingsViewModel::currentPersonaText() const
{
    QString out = personaOverride();
    if (out == QLatin1String("auto"))
        return QStringLiteral("Auto-Detect");
    // Capitalises each word and lowers the rest, so "some VALUE" becomes "Some Value". Only white
    // space starts a new word: "some_value" becomes "Some_value".
    bool wordStart = true;
    for (QChar& c : out) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        else if (!wordStart)
            c = c.toLower();
        wordStart = c.isSpace();
    }
    return out;
}

QString SettingsViewModel::profileCompletedText() const
{
    return m_services.profiles->profile().hasCompletedSetup ? QStringLiteral("Yes")
                                                                               : QStringLiteral("No");
}

QString SettingsViewModel::versionLine()
{
    return QStringLiteral("Version %1 (Build %2)").arg(AppInfo::shortVersion(), AppInfo::buildNumber());
}

QString SettingsViewModel::websiteUrl() { return AppInfo::website(); }

QString SettingsViewModel::websiteDomain() { return QUrl(AppInfo::website()).host(); }

QString SettingsViewModel::appDataFolder() { return Paths::dataFolder(); }

QString SettingsViewModel::linkWithSource(const QString& page, const QString& medium)
{
    // The page is appended as it is, so it brings its own slash where one is needed and no query
    // of its own. The medium is not encoded and has to be fit for a URL already.
    return AppInfo::website() + page +
           QStringLiteral("?utm_source=macos_app&utm_medium=%1&utm_campaign=app_referral").arg(medium);
}

void SettingsViewModel::resetProfile()
{
    m_services.profiles->setProfile(ImportantItemsProfile{});
}

void SettingsViewModel::resetWizard() { SetupWizardModel::resetWizard(); }

void SettingsViewModel::showAppDataFolder()
{
    const QString folder = Paths::dataFolder();
    // Nothing is opened, or created, when the folder does not exist yet.
    if (QFileInfo(folder).isDir())
        Workspace::openFile(folder);
}

namespace {
int s_openingTab = SettingsViewModel::generalTab;
}

void SettingsViewModel::openNextOnTab(int tab) { s_openingTab = tab; }

// Reading the request also clears it: after openNextOnTab(2) the first call gives 2 and the next
// gives generalTab. Of several requests before a call, the last one counts.
int SettingsViewModel::takeOpeningTab() { return std::exchange(s_openingTab, generalTab); }

} // namespace kv
