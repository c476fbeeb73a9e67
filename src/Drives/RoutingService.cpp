/*
 * Keeps one list of rules that assign a target folder to a file category, and stores it as JSON in
 * the user defaults. The constructor loads the list, falling back to defaults, and setTarget()
 * changes a copy, publishes it through setRules() and then saves it. The category table ties the
 * enum to the names used both in the stored text and by the interface, and the encoder and decoder
 * must agree on that form.
 */
#include "Drives/RoutingService.h"

#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace kv {

namespace {

struct CategoryRow {
    FileCategory category;
    const char* raw;
    const char* symbol;
};

// The raw names are part of the stored form: after renaming one, lists saved with the old name no
// longer decode. "Other" has to stay at index 5, where categoryRow() looks for its fallback.
constexpr CategoryRow categoryTable[] = {
    {FileCategory::music, "Music", "music.note"},
    {FileCategory::movies, "Movies", "film"},
    {FileCategory::documents, "Documents", "doc.text"},
    {FileCategory::developer, "Developer", "hammer"},
    {FileCategory::images, "Images", "photo"},
    {FileCategory::other, "Other", "questionmark.folder"},
};

const CategoryRow& categoryRow(FileCategory c)
{
    for (const CategoryRow& r : categoryTable)
        if (r.category == c)
            return r;
    return categoryTable[5];
}

// A JSON string literal as the platform's encoder writes it: "/" escaped.
QByteArray jsonBytes(const QString& s)
{
    // Wrapping the string in an array lets QJsonDocument do the quoting; the brackets are then cut
    // off. a/b becomes ["a/b"], then "a/b", and finally "a\/b".
    QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    QByteArray literal = array.mid(1, array.size() - 2);
    return literal.replace("/", "\\/");
}

} // namespace

QString rawValue(FileCategory c) { return QString::fromLatin1(categoryRow(c).raw); }

QString symbolName(FileCategory c) { return QString::fromLatin1(categoryRow(c).symbol); }

std::optional<FileCategory> fileCategoryFromRaw(const QString& raw)
{
    for (const CategoryRow& r : categoryTable)
        if (raw == QLatin1String(r.raw))
            return r.category;
    return std::nullopt;
}

// Assembled by hand to keep the keys in the order id, category, targetDrivePath, since a
// QJsonObject would sort them by name.
QByteArray encodeRoutingRules(const QList<RoutingRule>& rules)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const RoutingRule& r = rules[i];
        if (i > 0)
            out += ',';
        out += "{\"id\":" + jsonBytes(r.id.toString(QUuid::WithoutBraces).toUpper()) +
               ",\"category\":" + jsonBytes(rawValue(r.category)) +
               ",\"targetDrivePath\":" + jsonBytes(r.targetDrivePath) + '}';
    }
    return out + ']';
}

std::optional<QList<RoutingRule>> decodeRoutingRules(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<RoutingRule> out;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue category = o.value(QStringLiteral("category"));
        const QJsonValue path = o.value(QStringLiteral("targetDrivePath"));
        // An element that is no object has become an empty one above, so the lookups are harmless
        // and the element is refused here. An empty path is still a string and passes.
        if (!v.isObject() || !id.isString() || !category.isString() || !path.isString())
            return std::nullopt;
        // Only the bare 36-character form is a UUID here, as the stored form
        // writes it (either case of hexadecimal digits).
        const QString idText = id.toString();
        const QUuid uuid = QUuid::fromString(idText);
        // The length rules out the 38-character form in braces, which QUuid would accept. The
        // all-zero id is refused along with text that does not parse, as isNull() is true for
        // both.
        if (idText.size() != 36 || uuid.isNull())
            return std::nullopt;
        const std::optional<FileCategory> c = fileCategoryFromRaw(category.toString());
        if (!c)
            return std::nullopt;
        out << RoutingRule{uuid, *c, path.toString()};
    }
    return out;
}

QList<RoutingRule> defaultRoutingRules()
{
    QList<RoutingRule> out;
    // The ids are new on each call, so two default lists never compare equal.
    for (FileCategory c : allFileCategories)
        out << RoutingRule{QUuid::createUuid(), c, QString()};
    return out;
}

RoutingService& RoutingService::shared()
{
    static RoutingService instance;
    return instance;
}

RoutingService::RoutingService(QObject* parent) : QObject(parent) { loadRules(); }

QVariantList RoutingService::rulesList() const
{
    QVariantList out;
    for (const RoutingRule& r : m_rules)
        out << QVariantMap{{QStringLiteral("id"), r.id.toString(QUuid::WithoutBraces).toUpper()},
                           {QStringLiteral("category"), rawValue(r.category)},
                           {QStringLiteral("symbol"), symbolName(r.category)},
                           {QStringLiteral("targetDrivePath"), r.targetDrivePath}};
    return out;
}

// Signals even when the list is unchanged, and does not save; callers that want the change kept
// must call saveRules().
void RoutingService::setRules(QList<RoutingRule> rules)
{
    m_rules = std::move(rules);
    emit rulesChanged();
}

void RoutingService::loadRules()
{
    const QVariant stored = UserDefaults::standard().value(rulesKey);
    if (stored.isValid()) {
        if (std::optional<QList<RoutingRule>> decoded = decodeRoutingRules(stored.toByteArray())) {
            setRules(std::move(*decoded));
            return;
        }
    }
    // The defaults live in memory until the next saveRules(), so stored text that could not be
    // decoded is left in place until then.
    setRules(defaultRoutingRules());
}

void RoutingService::saveRules() { UserDefaults::standard().setValue(rulesKey, encodeRoutingRules(m_rules)); }

void RoutingService::setTarget(const QString& path, FileCategory category)
{
    // The edit is made on a copy, so observers see one finished change and not a half-edited list.
    QList<RoutingRule> rules = m_rules;
    auto it = std::find_if(rules.begin(), rules.end(), [category](const RoutingRule& r) { return r.category == category; });
    if (it != rules.end())
        it->targetDrivePath = path;
    else
        rules << RoutingRule{QUuid::createUuid(), category, path};
    setRules(std::move(rules));
    saveRules();
}

void RoutingService::setTargetForCategory(const QString& path, const QString& categoryRaw)
{
    // An unknown name is ignored: nothing changes, no signal is sent and nothing is saved.
    if (const std::optional<FileCategory> c = fileCategoryFromRaw(categoryRaw))
        setTarget(path, *c);
}

} // namespace kv
