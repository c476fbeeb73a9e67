/*
 * Expands the key macros into a table of defaults, a list of names and a lookup by key, the last
 * two built from the first.
 */
#include "Platform/SettingsKeys.h"

#include <QHash>
#include <QStringList>

namespace kv::SettingsKeys {

const QList<Entry>& all()
{
// Default::name already has the declared type, so the 0 of wizardCurrentStep is stored as a
// qint64, not an int.
#define KV_SETTINGS_KEY_ENTRY(name, setter, type, value) Entry{name, QVariant::fromValue<type>(Default::name)},
    static const QList<Entry> table{KV_SETTINGS_KEYS(KV_SETTINGS_KEY_ENTRY)};
#undef KV_SETTINGS_KEY_ENTRY
    return table;
}

QStringList names()
{
    QStringList out;
    for (const Entry& e : all())
        out.append(e.key);
#define KV_SETTINGS_RECORD_NAME(name) out.append(name);
    KV_SETTINGS_RECORD_KEYS(KV_SETTINGS_RECORD_NAME)
#undef KV_SETTINGS_RECORD_NAME
    return out;
}

QVariant defaultFor(const QString& key)
{
    static const QHash<QString, QVariant> byKey = [] {
        QHash<QString, QVariant> h;
        for (const Entry& e : all())
            h.insert(e.key, e.defaultValue);
        return h;
    }();
    return byKey.value(key);
}

} // namespace kv::SettingsKeys
