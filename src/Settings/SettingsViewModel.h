#pragma once

#include <QObject>

namespace kv {

class ImportantItemsProfileManager;

// The settings window's state with rules in it: the forced persona, the
// profile and wizard resets, the application's facts for the About tab.
class SettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString personaOverride READ personaOverride WRITE setPersonaOverride NOTIFY personaOverrideChanged)
    Q_PROPERTY(QString currentPersonaText READ currentPersonaText NOTIFY personaOverrideChanged)
    Q_PROPERTY(QString profileCompletedText READ profileCompletedText NOTIFY profileChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
    Q_PROPERTY(QString websiteDomain READ websiteDomain CONSTANT)
    Q_PROPERTY(QString appDataFolder READ appDataFolder CONSTANT)
public:
    // The profile the settings show and reset, not owned.
    struct Services {
        ImportantItemsProfileManager* profiles = nullptr;
        // The process-wide instance, as the window's settings use it.
        static Services shared();
    };
    explicit SettingsViewModel(QObject* parent = nullptr);
    SettingsViewModel(const Services& services, QObject* parent);

    // The stored forced persona, "auto" while none is stored; it follows the
    // setting wherever it is written.
    QString personaOverride() const;
    // "auto" removes the stored persona; one of the four personas stores it;
    // anything else changes nothing.
    void setPersonaOverride(const QString& value);
    QString currentPersonaText() const;
    QString profileCompletedText() const;

    static QString versionLine();
    static QString websiteUrl();
    static QString websiteDomain();
    static QString appDataFolder();

    // Web addresses of the About tab and the update sheet, with their source.
    Q_INVOKABLE static QString linkWithSource(const QString& page, const QString& medium);
    Q_INVOKABLE void resetProfile();
    Q_INVOKABLE static void resetWizard();
    // Opens the data folder in the file manager when it exists; never creates it.
    Q_INVOKABLE static void showAppDataFolder();

    // The tabs in their order.
    static constexpr int generalTab = 0;
    static constexpr int affiliateTab = 3;
    // The next settings view opens on `tab` rather than on General, once:
    // the end of a marketing run shows its report on the affiliate portal.
    static void openNextOnTab(int tab);
    // The tab a new settings view opens on; General unless asked otherwise.
    Q_INVOKABLE static int takeOpeningTab();

signals:
    void personaOverrideChanged();
    void profileChanged();

private:
    Services m_services;
};

} // namespace kv
