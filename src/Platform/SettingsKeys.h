#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Every settings key, with the value a reader gets while the key was never
// written. No other file spells a key (scripts/check-settings-keys.sh fails
// on a key written as a string elsewhere), and this list is the only place a
// default is written down: C++ readers get it through UserDefaults'
// one-argument readers and Settings, QML through the Settings singleton.
//
// X(name, setter, C++ type, default); the typed accessors (Settings.h) are
// generated from it.
#define KV_SETTINGS_KEYS(X)                                                                                            \
    X(hasCompletedSetup, setHasCompletedSetup, bool, false)                                                              \
    X(wizardCurrentStep, setWizardCurrentStep, qint64, 0)                                                                \
    X(showFileThumbnails, setShowFileThumbnails, bool, true)                                                             \
    X(launchAtLogin, setLaunchAtLogin, bool, false)                                                                      \
    X(showNotifications, setShowNotifications, bool, true)                                                               \
    X(demoModeTypeRaw, setDemoModeTypeRaw, QString, QStringLiteral("off"))                                               \
    X(demoPersonaRaw, setDemoPersonaRaw, QString, QStringLiteral("Logic Pro Creator"))                                   \
    X(useJSONDemoData, setUseJSONDemoData, bool, true)                                                                   \
    X(simulateIntel, setSimulateIntel, bool, false)                                                                      \
    X(enableViralJoystick, setEnableViralJoystick, bool, false)                                                          \
    X(selectedHandId, setSelectedHandId, QString, QStringLiteral("hand_woman"))                                          \
    X(joystickLeftHand, setJoystickLeftHand, bool, false)                                                                \
    X(flickdeckActionUp, setFlickdeckActionUp, QString, QStringLiteral("Tetherfold"))                                    \
    X(flickdeckActionDown, setFlickdeckActionDown, QString, QStringLiteral("Tidyloom"))                                  \
    X(tidyloomEnabled, setTidyloomEnabled, bool, true)                                                                   \
    X(tidyloomFrequency, setTidyloomFrequency, QString, QStringLiteral("Daily"))                                         \
    X(smartRenameFormat, setSmartRenameFormat, QString, QStringLiteral("Date_Name"))                                     \
    X(tetherfoldEnabled, setTetherfoldEnabled, bool, true)                                                               \
    X(tetherfoldTarget, setTetherfoldTarget, QString, QString())                                                         \
    X(isMappingSandboxMode, setIsMappingSandboxMode, bool, false)                                                        \
    X(monitoringEnabled, setMonitoringEnabled, bool, true)                                                               \
    X(cpuThreshold, setCpuThreshold, double, 80.0)                                                                       \
    X(memoryThreshold, setMemoryThreshold, double, 85.0)                                                                 \
    X(diskSpaceThreshold, setDiskSpaceThreshold, double, 10.0)                                                           \
    X(speedTestBaseURL, setSpeedTestBaseURL, QString, QStringLiteral("https://speed.cloudflare.com"))                    \
    X(PersonaOverride, setPersonaOverride, QString, QString())                                                           \
    X(savedSearchKeywords, setSavedSearchKeywords, QString, QString())                                                   \
    X(savedCleanupFilters, setSavedCleanupFilters, QString, QStringLiteral("[]"))                                        \
    X(savedBigFileFilters, setSavedBigFileFilters, QString, QStringLiteral("[]"))                                        \
    X(savedDuplicateFilters, setSavedDuplicateFilters, QString, QStringLiteral("[]"))                                    \
    X(savedCustomExtensions, setSavedCustomExtensions, QString, QStringLiteral("plist,log,bak"))                         \
    X(AIProvider, setAIProvider, QString, QString())                                                                     \
    X(AIEndpointURL, setAIEndpointURL, QString, QString())                                                               \
    X(AIModelName, setAIModelName, QString, QString())

// Keys that hold a stored record (a list, a map, a JSON text) rather than a
// value with a default: a reader that finds nothing starts from empty.
#define KV_SETTINGS_RECORD_KEYS(X)                                                                                     \
    X(routingRules)                                                                                                    \
    X(ImportantItemsProfile)                                                                                           \
    X(FlickdeckReviewedFiles)                                                                                          \
    X(RavaVozuvCustomKeywords)                                                                                         \
    X(RavaVozuvCustomCryptoKeywords)                                                                                   \
    X(RavaVozuvBlacklistedKeywords)                                                                                    \
    X(RavaVozuvIgnoreList)                                                                                             \
    X(RavaVozuvKeywordIgnoreList)

namespace kv::SettingsKeys {

#define KV_SETTINGS_KEY_NAME(name, ...) inline const QString name = QStringLiteral(#name);
KV_SETTINGS_KEYS(KV_SETTINGS_KEY_NAME)
KV_SETTINGS_RECORD_KEYS(KV_SETTINGS_KEY_NAME)
#undef KV_SETTINGS_KEY_NAME

// The privacy screenshot kit keeps two flags per configured application name;
// both read false until written.
inline QString screenshotEnabledFor(const QString& appName) { return appName + QStringLiteral("_screenshotEnabled"); }
inline QString hasSeenPrivacyNoticeFor(const QString& appName)
{
    return appName + QStringLiteral("_hasSeenPrivacyNotice");
}

// The default of each key, typed (bool, qint64, double or QString).
#define KV_SETTINGS_KEY_DEFAULT(name, setter, type, value)                                                                     \
    namespace Default {                                                                                                \
    inline const type name = value;                                                                                    \
    }
KV_SETTINGS_KEYS(KV_SETTINGS_KEY_DEFAULT)
#undef KV_SETTINGS_KEY_DEFAULT

struct Entry {
    QString key;
    QVariant defaultValue;
};

// The keys with a default, in the order above.
const QList<Entry>& all();
// Every key's name: those of all() and the record keys.
QStringList names();
// The default of `key`; an invalid QVariant when the table has no such key.
QVariant defaultFor(const QString& key);

} // namespace kv::SettingsKeys
