#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Every settings key read in more than one place, with the value a reader
// gets while the key was never written. This list is the only place a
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
    X(speedTestBaseURL, QString, QStringLiteral("https://speed.cloudflare.com"))

namespace kv::SettingsKeys {

#define KV_SETTINGS_KEY_NAME(name, type, value) inline const QString name = QStringLiteral(#name);
KV_SETTINGS_KEYS(KV_SETTINGS_KEY_NAME)
#undef KV_SETTINGS_KEY_NAME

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

// The whole table, in the order above.
const QList<Entry>& all();
// The default of `key`; an invalid QVariant when the table has no such key.
QVariant defaultFor(const QString& key);

} // namespace kv::SettingsKeys
