#include "ImportantItems/ImportantItemsProfileManager.h"

#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv {

ImportantItemsProfileManager& ImportantItemsProfileManager::shared()
{
    static ImportantItemsProfileManager instance;
    return instance;
}

ImportantItemsProfileManager::ImportantItemsProfileManager(QObject* parent) : QObject(parent)
{
    const QVariant stored = UserDefaults::standard().value(storageKey);
    if (const auto p = decode(stored.toByteArray()))
        m_profile = *p;
}

void ImportantItemsProfileManager::setProfile(const ImportantItemsProfile& profile)
{
    m_profile = profile;
    emit profileChanged();
}

void ImportantItemsProfileManager::save() const
{
    UserDefaults::standard().setValue(storageKey, QString::fromUtf8(encode(m_profile)));
}

QByteArray ImportantItemsProfileManager::encode(const ImportantItemsProfile& p)
{
    QJsonObject o{{QStringLiteral("isMusicProducer"), p.isMusicProducer},
                  {QStringLiteral("isVideoEditor"), p.isVideoEditor},
                  {QStringLiteral("isDeveloper"), p.isDeveloper},
                  {QStringLiteral("isPhotographer"), p.isPhotographer},
                  {QStringLiteral("customApps"), QJsonArray::fromStringList(p.customApps)},
                  {QStringLiteral("hasCompletedSetup"), p.hasCompletedSetup}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ImportantItemsProfile> ImportantItemsProfileManager::decode(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ImportantItemsProfile p;
    auto flag = [&o](const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return false;
        out = v.toBool();
        return true;
    };
    if (!flag("isMusicProducer", p.isMusicProducer) || !flag("isVideoEditor", p.isVideoEditor) ||
        !flag("isDeveloper", p.isDeveloper) || !flag("isPhotographer", p.isPhotographer) ||
        !flag("hasCompletedSetup", p.hasCompletedSetup) || !o.value(QStringLiteral("customApps")).isArray())
        return std::nullopt;
    for (const QJsonValue& v : o.value(QStringLiteral("customApps")).toArray()) {
        if (!v.isString())
            return std::nullopt;
        p.customApps << v.toString();
    }
    return p;
}

} // namespace kv
