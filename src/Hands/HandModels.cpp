/*
 * Reads and writes the JSON of hand packs and of a hand's metadata, and tests names and relative
 * paths. Decoding parses the bytes to an object, then takes the keys one by one and stops at the
 * first problem, so the caller gets either a complete value or one message. Encoding builds the
 * text by hand to fix the order of keys, and leaves the escaping of strings and the form of
 * numbers to Qt's writer. The name and path tests stand apart: the decoders do not call them.
 */
#include "Hands/HandModels.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace kv {

// The "mirror" key is present only when the hand sets it, so a reader can tell unset from false.
QVariantMap HandAsset::toVariantMap() const
{
    QVariantMap m{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("imagePath"), imagePath},
                  {QStringLiteral("category"), category}};
    if (mirror)
        m.insert(QStringLiteral("mirror"), *mirror);
    return m;
}

size_t qHash(const HandAsset& hand, size_t seed)
{
    // An optional is hashed as two values so that its three states differ: unset is (false,
    // false), set to false is (true, false), set to true is (true, true).
    return qHashMulti(seed, hand.id, hand.name, hand.imagePath, hand.category, hand.mirror.has_value(),
                      hand.mirror.value_or(false));
}

namespace HandFormats {

namespace {

// One JSON string literal, escaped as the JSON writer does.
QByteArray quoted(const QString& s)
{
    // QJsonDocument takes only an array or object at the top, so the string travels inside a
    // one-element array and the brackets are cut off: ["a"] is 5 bytes, and the 3 from index 1 are
    // the quoted string.
    const QByteArray array = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Uses the same array detour as quoted(), which gives Qt's JSON form of the number whatever the
// locale, with a point and not a comma.
QByteArray number(double v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// On failure only `error` is written and `out` keeps its value. Both pointers must be valid.
bool takeString(const QJsonObject& o, const char* key, QString* out, QString* error)
{
    // A missing key reads as undefined, while an explicit null is a value of another type; that is
    // how the two messages are told apart.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) {
        *error = v.isUndefined() ? QStringLiteral("The key \"%1\" is missing.").arg(QLatin1String(key))
                                 : QStringLiteral("The key \"%1\" is not a string.").arg(QLatin1String(key));
        return false;
    }
    *out = v.toString();
    return true;
}

// Does not convert: the string "1.5" is refused, and an integer such as 2 is accepted, since JSON
// has one number type.
bool takeNumber(const QJsonObject& o, const char* key, double* out, QString* error)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) {
        *error = v.isUndefined() ? QStringLiteral("The key \"%1\" is missing.").arg(QLatin1String(key))
                                 : QStringLiteral("The key \"%1\" is not a number.").arg(QLatin1String(key));
        return false;
    }
    *out = v.toDouble();
    return true;
}

Result<QJsonObject, QString> parseObject(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<QJsonObject, QString>::failure(QStringLiteral("The data isn't valid JSON: %1.")
                                                         .arg(parseError.errorString()));
    // Valid JSON may still have an array at the top, which passes the parse check and is turned
    // away here.
    if (!doc.isObject())
        return Result<QJsonObject, QString>::failure(QStringLiteral("The data isn't a JSON object."));
    return Result<QJsonObject, QString>::success(doc.object());
}

} // namespace

// Unknown keys are ignored. One bad hand fails the whole pack, so no partly filled pack gets out,
// but an empty "hands" array is accepted.
Result<HandPack, QString> decodePack(const QByteArray& json)
{
    using R = Result<HandPack, QString>;
    auto parsed = parseObject(json);
    if (!parsed)
        return R::failure(parsed.error());
    const QJsonObject o = parsed.value();
    HandPack pack;
    QString error;
    // The || chain stops at the first failure, so `error` names the first bad key in this order
    // and later calls cannot overwrite it.
    if (!takeString(o, "packId", &pack.packId, &error) || !takeString(o, "packName", &pack.packName, &error) ||
        !takeString(o, "version", &pack.version, &error) || !takeString(o, "author", &pack.author, &error))
        return R::failure(error);
    const QJsonValue hands = o.value(QLatin1String("hands"));
    if (!hands.isArray())
        return R::failure(hands.isUndefined() ? QStringLiteral("The key \"hands\" is missing.")
                                              : QStringLiteral("The key \"hands\" is not an array."));
    for (const QJsonValue& item : hands.toArray()) {
        if (!item.isObject())
            return R::failure(QStringLiteral("A hand is not a JSON object."));
        const QJsonObject h = item.toObject();
        HandAsset hand;
        if (!takeString(h, "id", &hand.id, &error) || !takeString(h, "name", &hand.name, &error) ||
            !takeString(h, "imagePath", &hand.imagePath, &error) ||
            !takeString(h, "category", &hand.category, &error))
            return R::failure(error);
        // Optional here: a missing key and a null both leave the hand's mirror unset, and any
        // other type that is not a Boolean is an error.
        const QJsonValue mirror = h.value(QLatin1String("mirror"));
        if (mirror.isBool())
            hand.mirror = mirror.toBool();
        else if (!mirror.isUndefined() && !mirror.isNull())
            return R::failure(QStringLiteral("The key \"mirror\" is not a Boolean."));
        pack.hands.append(hand);
    }
    return R::success(pack);
}

// Written by hand because QJsonObject sorts its keys, which would put "author" before "packId".
// Each string value must pass through quoted(), or a quote mark in a name would end the literal
// early.
QByteArray encodePack(const HandPack& pack)
{
    QByteArray out = "{\"packId\":" + quoted(pack.packId) + ",\"packName\":" + quoted(pack.packName) +
                     ",\"version\":" + quoted(pack.version) + ",\"author\":" + quoted(pack.author) + ",\"hands\":[";
    for (qsizetype i = 0; i < pack.hands.size(); ++i) {
        const HandAsset& h = pack.hands[i];
        if (i > 0)
            out += ',';
        out += "{\"id\":" + quoted(h.id) + ",\"name\":" + quoted(h.name) + ",\"imagePath\":" + quoted(h.imagePath) +
               ",\"category\":" + quoted(h.category);
        // An unset mirror writes no key, which decodePack() reads back as unset.
        if (h.mirror)
            out += *h.mirror ? ",\"mirror\":true" : ",\"mirror\":false";
        out += '}';
    }
    out += "]}";
    return out;
}

// All six keys are required, so the defaults of HandMetadata do not stand in for a missing one.
Result<HandMetadata, QString> decodeMetadata(const QByteArray& json)
{
    using R = Result<HandMetadata, QString>;
    auto parsed = parseObject(json);
    if (!parsed)
        return R::failure(parsed.error());
    const QJsonObject o = parsed.value();
    HandMetadata meta;
    QString error;
    if (!takeNumber(o, "scale", &meta.scale, &error) || !takeNumber(o, "rotation", &meta.rotation, &error) ||
        !takeNumber(o, "offsetX", &meta.offsetX, &error) || !takeNumber(o, "offsetY", &meta.offsetY, &error) ||
        !takeString(o, "name", &meta.name, &error))
        return R::failure(error);
    // Unlike a hand's mirror in a pack, this one may be neither left out nor null.
    const QJsonValue mirror = o.value(QLatin1String("mirror"));
    if (!mirror.isBool())
        return R::failure(mirror.isUndefined() ? QStringLiteral("The key \"mirror\" is missing.")
                                               : QStringLiteral("The key \"mirror\" is not a Boolean."));
    meta.mirror = mirror.toBool();
    return R::success(meta);
}

// Writes every key that decodeMetadata() demands; a field added to one needs adding to the other.
QByteArray encodeMetadata(const HandMetadata& meta)
{
    return "{\"scale\":" + number(meta.scale) + ",\"rotation\":" + number(meta.rotation) +
           ",\"mirror\":" + (meta.mirror ? "true" : "false") + ",\"offsetX\":" + number(meta.offsetX) +
           ",\"offsetY\":" + number(meta.offsetY) + ",\"name\":" + quoted(meta.name) + "}";
}

// Accepts 1 to 128 characters, and an empty name fails.
bool isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Compares against ASCII ranges because QChar's letter test would also accept letters of
        // other scripts. Dots, slashes and spaces fail, so a name cannot be ".." or hold a path.
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                        u == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Judges the text only and does not look at the disk. "hands/left.png" passes; a leading slash, a
// backslash or a NUL anywhere fails at once.
bool isSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')) ||
        path.contains(QChar(0)))
        return false;
    // split() keeps empty parts by default, and the loop needs them: "a//b" and "a/" each yield an
    // empty part and are refused. Parts are compared whole, so "a/../b" fails while "a..b" passes.
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace HandFormats

} // namespace kv
