#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Every settings key, with the value a reader gets while the key was never
// written. No other file spells a key (scripts/check-settings-keys.sh fails
// on a key written as a string elsewhere), and this list is the only place a
// default is written down: C++ readers get it through UserDefaults'
// one-argument readers, QML through DefaultsKey (which takes it when no
// defaultValue is given).
//
// X(name, C++ type, default)
#define KV_SETTINGS_KEYS(X)                                                                                            \
    X(hasCompletedSetup, bool, false)                                                                                  \
    X(wizardCurrentStep, qint64, 0)                                                                                    \
    X(showFileThumbnails, bool, true)                                                                                  \
    X(launchAtLogin, bool, false)                                                                                      \
    X(showNotifications, bool, true)                                                                                   \
    X(demoModeTypeRaw, QString, QStringLiteral("off"))                                                                 \
    X(demoPersonaRaw, QString, QStringLiteral("Logic Pro Creator"))                                                    \
    X(useJSONDemoData, bool, true)                                                                                     \
    X(simulateIntel, bool, false)                                                                                      \
    X(enableViralJoystick, bool, false)                                                                                \
    X(selectedHandId, QString, QStringLiteral("hand_woman"))                                                           \
    X(joystickLeftHand, bool, false)                                                                                   \
    X(flickdeckActionUp, QString, QStringLiteral("Tetherfold"))                                                        \
    X(flickdeckActionDown, QString, QStringLiteral("Tidyloom"))                                                        \
    X(tidyloomEnabled, bool, true)                                                                                     \
    X(tidyloomFrequency, QString, QStringLiteral("Daily"))                                                             \
    X(smartRenameFormat, QString, QStringLiteral("Date_Name"))                                                         \
    X(tetherfoldEnabled, bool, true)                                                                                   \
    X(tetherfoldTarget, QString, QString())                                                                            \
    X(isMappingSandboxMode, bool, false)                                                                               \
    X(monitoringEnabled, bool, true)                                                                                   \
    X(cpuThreshold, double, 80.0)                                                                                      \
    X(memoryThreshold, double, 85.0)                                                                                   \
    X(diskSpaceThreshold, double, 10.0)                                                                                \
    X(speedTestBaseURL, QString, QStringLiteral("https://speed.cloudflare.com"))                                      \
    X(PersonaOverride, QString, QString())                                                                             \
    X(savedSearchKeywords, QString, QString())                                                                         \
    X(savedCleanupFilters, QString, QStringLiteral("[]"))                                                              \
    X(savedBigFileFilters, QString, QStringLiteral("[]"))                                                              \
    X(savedDuplicateFilters, QString, QStringLiteral("[]"))                                                            \
    X(savedCustomExtensions, QString, QStringLiteral("plist,log,bak"))                                                 \
    X(AIProvider, QString, QString())                                                                                  \
    X(AIEndpointURL, QString, QString())                                                                               \
    X(AIModelName, QString, QString())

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
#define KV_SETTINGS_KEY_DEFAULT(name, type, value)                                                                     \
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
