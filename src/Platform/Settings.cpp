#include "Platform/Settings.h"

#include "Platform/Background.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

namespace kv {

namespace {

// Reads a key as the type the table gives it.
template <typename T> T read(const QString& key);
template <> bool read<bool>(const QString& key) { return UserDefaults::standard().boolean(key); }
template <> qint64 read<qint64>(const QString& key) { return UserDefaults::standard().integer(key); }
template <> double read<double>(const QString& key) { return UserDefaults::standard().real(key); }
template <> QString read<QString>(const QString& key) { return UserDefaults::standard().string(key); }

using Signal = void (Settings::*)();

const QHash<QString, Signal>& signalsByKey()
{
    static const QHash<QString, Signal> table{
#define KV_SETTINGS_SIGNAL_ENTRY(name, ...) {SettingsKeys::name, &Settings::name##Changed},
        KV_SETTINGS_KEYS(KV_SETTINGS_SIGNAL_ENTRY)
#undef KV_SETTINGS_SIGNAL_ENTRY
    };
    return table;
}

} // namespace

Settings& Settings::shared()
{
    static Settings instance;
    return instance;
}

Settings::Settings()
{
    // Whichever thread reads a setting first, the object belongs with the
    // application, so it never outlives the thread it lives in.
    if (const QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    // Each key's signal goes out on the application's thread, whichever
    // thread wrote the value: QML bindings hang on these signals, and a
    // write from a worker (a recovery at start that finished after the
    // window came up) must not run them on its own thread.
    connect(
        &UserDefaults::standard(), &UserDefaults::valueChanged, this,
        [this](const QString& key) {
            const Signal s = signalsByKey().value(key);
            if (!s)
                return;
            if (QThread::currentThread() == thread())
                (this->*s)();
            else
                Mailbox(this).post([this, s] { (this->*s)(); });
        },
        Qt::DirectConnection);
}

QMetaMethod Settings::changeSignal(const QString& key)
{
    const Signal s = signalsByKey().value(key);
    return s ? QMetaMethod::fromSignal(s) : QMetaMethod();
}

#define KV_SETTINGS_ACCESSORS(name, setter, type, value)                                                               \
    type Settings::name() const { return read<type>(SettingsKeys::name); }                                             \
    void Settings::setter(const type& v) { UserDefaults::standard().setValue(SettingsKeys::name, QVariant::fromValue(v)); }
KV_SETTINGS_KEYS(KV_SETTINGS_ACCESSORS)
#undef KV_SETTINGS_ACCESSORS

} // namespace kv
