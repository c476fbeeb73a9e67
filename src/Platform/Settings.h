#pragma once

#include "Platform/SettingsKeys.h"

#include <QMetaMethod>
#include <QObject>

namespace kv {

// Typed access to every key of the settings table (SettingsKeys.h): for a key
// `name` of type T, `T name()` reads it (the table's default while it was
// never written or holds something unreadable), `setName(T)` writes it, and
// `nameChanged()` is emitted after each change of that key alone. Values live
// in UserDefaults, so writes made through it are seen here and the other way
// round. Readers are safe from any thread; a change signal is emitted on the
// thread that wrote the value.
class Settings : public QObject {
    Q_OBJECT

#define KV_SETTINGS_PROPERTY(name, setter, type, value)                                                                \
    Q_PROPERTY(type name READ name WRITE setter NOTIFY name##Changed)
    KV_SETTINGS_KEYS(KV_SETTINGS_PROPERTY)
#undef KV_SETTINGS_PROPERTY

public:
    static Settings& shared();

#define KV_SETTINGS_ACCESSORS(name, setter, type, value)                                                               \
    type name() const;                                                                                                 \
    void setter(const type& v);
    KV_SETTINGS_KEYS(KV_SETTINGS_ACCESSORS)
#undef KV_SETTINGS_ACCESSORS

    // The change signal of `key`; invalid for a key outside the typed table.
    static QMetaMethod changeSignal(const QString& key);

signals:
#define KV_SETTINGS_SIGNAL(name, ...) void name##Changed();
    KV_SETTINGS_KEYS(KV_SETTINGS_SIGNAL)
#undef KV_SETTINGS_SIGNAL

private:
    Settings();
};

} // namespace kv
