/*
 * Loads the finder's profile from the user defaults, saves it as JSON on every change, and derives
 * excluded path fragments and size limits from it. The constructor decodes the stored text, and
 * setProfile replaces the value, saves and then signals. encode and decode must agree on keys and
 * types, since decode accepts a profile whole or not at all.
 */
#include "ImportantItems/ImportantItemsProfileManager.h"

#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv {

ImportantItemsProfileManager& ImportantItemsProfileManager::shared()
{
    // Built on the first call, which is when the stored profile is read.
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
    // Saved before the signal, so a handler that reads the defaults finds the new profile. An
    // equal profile is saved and signalled as well.
    save();
    emit profileChanged();
}

QStringList ImportantItemsProfileManager::excludedPaths() const
{
    // The slashes at both ends make a fragment stand for a whole folder name: "/build/" does not
    // occur in "/rebuild/x".
    QStringList paths = {"/Trash/", "/.Trash/", "/.git/", "/Library/Caches/", "/Caches/", "/Cache/", "/tmp/", "/Temp/"};
    if (!m_profile.isVideoEditor)
        paths << QStringList{"/CapCut/", "/User Data/", "/Final Cut Backups/"};
    if (!m_profile.isDeveloper)
        paths << QStringList{"/DerivedData/", "/node_modules/", "/.npm/", "/build/"};
    paths.removeDuplicates();
    return paths;
}

qint64 ImportantItemsProfileManager::minimumSize(const QString& category) const
{
    const QString name = category.toLower();
    if (name == QLatin1String("images"))
        return 1'048'576;
    // Music producers get 100 KiB in place of 2 MiB, for "audio" only; the song categories below
    // keep 2 MiB for everyone.
    if (name == QLatin1String("audio"))
        return m_profile.isMusicProducer ? 102'400 : 2'097'152;
    if (name == QLatin1String("songs") || name == QLatin1String("songs / music"))
        return 2'097'152;
    if (name == QLatin1String("movies") || name == QLatin1String("movies / videos"))
        return 52'428'800;
    if (name == QLatin1String("archive") || name == QLatin1String("archive / zipped"))
        return 10'485'760;
    if (name == QLatin1String("documents"))
        return 102'400;
    // Any other name, an empty one included, gets 50 KiB.
    return 51'200;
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
    // Empty or malformed input gives a null document, which is no object and so ends in nullopt.
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ImportantItemsProfile p;
    // A missing key reads as undefined, which is not a bool, so it fails just as a wrong type
    // does.
    auto flag = [&o](const char* key, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return false;
        out = v.toBool();
        return true;
    };
    // Every key is required. A field added to this check would reject profiles stored without it,
    // and the constructor would then fall back to the empty profile.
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
