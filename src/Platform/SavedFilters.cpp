/*
 * Keeps lists of filter texts as JSON in UserDefaults. Each change reads the whole list under the
 * key, edits it in memory and writes the whole text back.
 */
#include "Platform/SavedFilters.h"
#include "Platform/SettingsKeys.h"

#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kv::SavedFilters {

QStringList decode(const QString& raw)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(raw.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        // One element of another type rejects the whole list: ["a", 1] gives an empty list, not
        // "a" alone.
        if (!v.isString())
            return {};
        out << v.toString();
    }
    return out;
}

QString encode(const QStringList& filters)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(filters)).toJson(QJsonDocument::Compact));
}

QStringList read(const QString& key) { return decode(UserDefaults::standard().string(key)); }

void add(const QString& key, const QString& text)
{
    QStringList list = read(key);
    // A duplicate returns before the write, so the stored text stays as it was.
    if (list.contains(text))
        return;
    list << text;
    UserDefaults::standard().setValue(key, encode(list));
}

void remove(const QString& key, const QString& text)
{
    QStringList list = read(key);
    list.removeAll(text);
    UserDefaults::standard().setValue(key, encode(list));
}

} // namespace kv::SavedFilters
