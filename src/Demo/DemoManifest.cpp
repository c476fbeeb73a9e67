/*
 * Turns the JSON text of a demo manifest into a DemoManifest, or into one message saying what is
 * wrong and where. Each record is read through a Fields object, which checks presence, type and
 * range and throws a DecodeError on the first problem; decode catches it, so the exception does
 * not reach callers. Sizes keep the unit they were written in and become bytes only when a
 * sizeBytes method is called. Rows of farsiftItems are the exception to the strict rule: a bad one
 * is logged and dropped.
 */
#include "Demo/DemoManifest.h"

#include "Platform/DebugLogger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace kv {

namespace {

// Units are decimal, not powers of 1024, so a sizeGB of 1.5 means 1,500,000,000 bytes.
constexpr qint64 GB = 1'000'000'000;
constexpr qint64 MB = 1'000'000;
constexpr qint64 KB = 1'000;

// Carries the finished message from any depth of the decoding up to DemoManifest::decode, which
// turns it into a failure result.
struct DecodeError {
    QString message;
};

// The names carry their article because they end sentences such as "expected a string for 'name'
// but found a number".
QString typeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a Boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return {};
}

// Reads the members of one JSON object, naming the object's place in the file
// ("files[2]") in every error.
class Fields {
public:
    // The place is stored before the body runs because fail() puts it in front of the message.
    Fields(const QJsonValue& value, QString where) : m_where(std::move(where))
    {
        // Without this check toObject() would give an empty object for a wrong type, and the error
        // would blame a missing key instead.
        if (!value.isObject())
            fail(QStringLiteral("expected an object but found ") + typeName(value));
        m_object = value.toObject();
    }

    QString string(const char* key) const { return requiredString(key); }
    std::optional<QString> optionalString(const char* key) const
    {
        // Looking up a missing key gives an undefined value, so one call covers both the absent
        // and the null case.
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        return stringValue(key, v);
    }

    double number(const char* key) const { return numberValue(key, required(key)); }
    std::optional<double> optionalNumber(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        return numberValue(key, v);
    }

    qint64 integer(const char* key) const { return integerValue(key, required(key)); }
    std::optional<qint64> optionalInteger(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (absent(v))
            return std::nullopt;
        return integerValue(key, v);
    }

    bool boolean(const char* key) const { return boolValue(key, required(key)); }
    // A missing or null flag counts as false, but a value of another type, such as the string
    // "true", still fails.
    bool optionalBoolean(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        return absent(v) ? false : boolValue(key, v);
    }

    QJsonValue required(const char* key) const
    {
        // Absence and null are tested separately so that the message tells the manifest's editor
        // which of the two it is.
        if (!m_object.contains(QLatin1String(key)))
            fail(QStringLiteral("key '%1' not found").arg(QLatin1String(key)));
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isNull())
            fail(QStringLiteral("expected a value for '%1' but found null").arg(QLatin1String(key)));
        return v;
    }
    // The value of an optional key, or an undefined value when absent or null.
    QJsonValue optional(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        return absent(v) ? QJsonValue(QJsonValue::Undefined) : v;
    }

    // Builds the place for a nested record, for example "hardware.internalDrive", so that its
    // errors show the whole route.
    QString where(const char* key) const { return m_where + QLatin1Char('.') + QLatin1String(key); }

    // A size in `unit`s that must convert to a 64-bit byte count.
    std::optional<double> optionalSize(const char* key, qint64 unit) const
    {
        // The conversion is only a test here, and the value returned is still in its own unit.
        // Rejecting it now matters because sizeBytes() would later turn a failed conversion into
        // 0. A sizeGB of 1e10 would be 1e19 bytes, above the 64-bit limit of about 9.22e18, so it
        // fails.
        const std::optional<double> v = optionalNumber(key);
        if (v && !bytesFromUnits(*v, unit))
            fail(QStringLiteral("'%1' is too large to be a size in bytes").arg(QLatin1String(key)));
        return v;
    }
    // The counterpart of optionalSize for keys that must be present; a missing or null key fails
    // in number() before the range is looked at.
    double size(const char* key, qint64 unit) const
    {
        const double v = number(key);
        if (!bytesFromUnits(v, unit))
            fail(QStringLiteral("'%1' is too large to be a size in bytes").arg(QLatin1String(key)));
        return v;
    }
    // A count of days that must convert to a date.
    std::optional<qint64> optionalDays(const char* key) const
    {
        const std::optional<qint64> v = optionalInteger(key);
        checkDays(key, v);
        return v;
    }
    qint64 days(const char* key) const
    {
        const qint64 v = integer(key);
        checkDays(key, v);
        return v;
    }

    // Being marked as never returning lets callers go on to use a value right after a failed check
    // without a return of their own. A message reads like "files[2]: key 'name' not found".
    [[noreturn]] void fail(const QString& what) const { throw DecodeError{m_where + QStringLiteral(": ") + what}; }

private:
    // For optional keys an explicit null means the same as leaving the key out.
    static bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

    void checkDays(const char* key, std::optional<qint64> days) const
    {
        // Far beyond any real age, and past it the date arithmetic overflows.
        constexpr qint64 limit = 100'000'000;
        // Both ends of the range are allowed, so 100,000,000 passes and 100,000,001 fails; an
        // absent count is not checked. Negative counts pass within the same limit.
        if (days && (*days > limit || *days < -limit))
            fail(QStringLiteral("'%1' is out of range").arg(QLatin1String(key)));
    }

    QString requiredString(const char* key) const { return stringValue(key, required(key)); }

    QString stringValue(const char* key, const QJsonValue& v) const
    {
        if (!v.isString())
            fail(QStringLiteral("expected a string for '%1' but found %2").arg(QLatin1String(key), typeName(v)));
        return v.toString();
    }
    double numberValue(const char* key, const QJsonValue& v) const
    {
        if (!v.isDouble())
            fail(QStringLiteral("expected a number for '%1' but found %2").arg(QLatin1String(key), typeName(v)));
        return v.toDouble();
    }
    qint64 integerValue(const char* key, const QJsonValue& v) const
    {
        if (!v.isDouble())
            fail(QStringLiteral("expected an integer for '%1' but found %2").arg(QLatin1String(key), typeName(v)));
        // Whole numbers that the JSON value holds as 64-bit integers are taken directly, because a
        // double is exact only up to 2^53: 9007199254740993 would come back as 9007199254740992.
        const QVariant var = v.toVariant();
        if (var.typeId() == QMetaType::LongLong)
            return var.toLongLong();
        // Values held as a double must be whole and in range before the cast below, whose result
        // is undefined otherwise. For 2.5, trunc gives 2, which differs, so it is refused.
        const double d = v.toDouble();
        // 2^63 itself is not representable; compare against it exclusively.
        if (std::trunc(d) != d || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            fail(QStringLiteral("number for '%1' does not fit in a 64-bit integer").arg(QLatin1String(key)));
        return static_cast<qint64>(d);
    }
    bool boolValue(const char* key, const QJsonValue& v) const
    {
        if (!v.isBool())
            fail(QStringLiteral("expected a Boolean for '%1' but found %2").arg(QLatin1String(key), typeName(v)));
        return v.toBool();
    }

    QString m_where;
    QJsonObject m_object;
};

// Gives the place of one entry, counted from zero as in the array: list "files" and index 2 give
// "files[2]".
QString at(const QString& list, qsizetype i) { return list + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'); }

// A whole array of records: absent or null gives an empty list; anything else
// but an array, or one bad entry, fails the manifest.
template <typename T, typename Decode>
QList<T> strictList(const Fields& top, const char* key, Decode decode)
{
    // The optional lookup has already turned null into undefined, so the array test below sees
    // only values that are really there.
    const QJsonValue v = top.optional(key);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        throw DecodeError{QStringLiteral("expected an array for '%1' but found %2").arg(QLatin1String(key), typeName(v))};
    const QJsonArray array = v.toArray();
    QList<T> out;
    out.reserve(array.size());
    // Entries keep the order of the file. An error thrown by decode leaves this loop at once, and
    // the entries gathered so far are discarded with it.
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(decode(array.at(i), at(QLatin1String(key), i)));
    return out;
}

// The values are passed by position, so their order must match the order in which Persona takes
// them. A braced list is evaluated left to right, so with several keys missing the error names the
// first one.
DemoManifest::Persona decodePersona(const QJsonValue& v)
{
    const Fields f(v, QStringLiteral("persona"));
    return {f.string("id"), f.string("name"), f.string("macModel"), f.string("icon")};
}

// Used for the internal drive and for each external one, which is why the caller supplies the
// place for error messages.
DemoManifest::Drive decodeDrive(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::Drive d;
    d.name = f.string("name");
    d.totalSpaceGB = f.size("totalSpaceGB", GB);
    d.usedSpaceGB = f.size("usedSpaceGB", GB);
    // The percentage is passed on as written, or left unset. It is not worked out from the two
    // sizes or compared with them here.
    d.usagePercent = f.optionalInteger("usagePercent");
    return d;
}

DemoManifest::Hardware decodeHardware(const QJsonValue& v)
{
    const Fields f(v, QStringLiteral("hardware"));
    DemoManifest::Hardware h;
    h.internalDrive = decodeDrive(f.required("internalDrive"), f.where("internalDrive"));
    // The list of external drives has to be present, though it may be empty: [] is accepted, while
    // a missing key or null fails the manifest.
    const QJsonValue drives = f.required("externalDrives");
    if (!drives.isArray())
        f.fail(QStringLiteral("expected an array for 'externalDrives' but found ") + typeName(drives));
    const QJsonArray array = drives.toArray();
    // Joining both helpers gives places such as "hardware.externalDrives[1]", followed by the key
    // that failed.
    for (qsizetype i = 0; i < array.size(); ++i)
        h.externalDrives.append(decodeDrive(array.at(i), at(f.where("externalDrives"), i)));
    return h;
}

DemoManifest::File decodeFile(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::File r;
    r.sample = f.optionalBoolean("sample");
    r.name = f.string("name");
    r.displayName = f.optionalString("displayName");
    r.path = f.string("path");
    // No size key is required, and several may be given at once. Each one present is range-checked
    // in its own unit, and File::sizeBytes() later decides which of them counts.
    r.sizeGB = f.optionalSize("sizeGB", GB);
    r.sizeMB = f.optionalSize("sizeMB", MB);
    r.sizeKB = f.optionalSize("sizeKB", KB);
    r.category = f.string("category");
    r.isFolder = f.boolean("isFolder");
    r.thumbnail = f.optionalString("thumbnail");
    r.daysOld = f.optionalDays("daysOld");
    return r;
}

DemoManifest::CleanupItem decodeCleanup(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::CleanupItem r;
    r.sample = f.optionalBoolean("sample");
    r.name = f.string("name");
    r.path = f.string("path");
    r.sizeGB = f.optionalSize("sizeGB", GB);
    r.sizeMB = f.optionalSize("sizeMB", MB);
    r.category = f.optionalString("category");
    return r;
}

// The size is required here and has a single unit, so there is no fallback between units as there
// is for files and apps.
DemoManifest::Tetherfold decodeTetherfold(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::Tetherfold r;
    r.sample = f.optionalBoolean("sample");
    r.name = f.string("name");
    r.originPath = f.string("originPath");
    r.targetPath = f.string("targetPath");
    r.sizeGB = f.size("sizeGB", GB);
    r.daysLinked = f.optionalDays("daysLinked");
    return r;
}

DemoManifest::App decodeApp(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::App r;
    r.sample = f.optionalBoolean("sample");
    r.name = f.string("name");
    r.sizeGB = f.optionalSize("sizeGB", GB);
    r.sizeMB = f.optionalSize("sizeMB", MB);
    // Unlike the optional ages of files and links, this count must be given, and leaving it out
    // fails the whole manifest.
    r.daysUnused = f.days("daysUnused");
    return r;
}

// Errors thrown from here cost only the row concerned, because the caller catches them for each
// entry.
DemoManifest::FarsiftItem decodeFarsift(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::FarsiftItem r;
    r.sample = f.optionalBoolean("sample");
    r.name = f.string("name");
    r.displayName = f.string("displayName");
    r.path = f.string("path");
    r.keyword = f.string("keyword");
    r.thumbnail = f.optionalString("thumbnail");
    r.sizeMB = f.optionalSize("sizeMB", MB);
    r.sizeKB = f.optionalSize("sizeKB", KB);
    return r;
}

DemoManifest::Duplicate decodeDuplicate(const QJsonValue& v, const QString& where)
{
    const Fields f(v, where);
    DemoManifest::Duplicate r;
    r.sample = f.optionalBoolean("sample");
    r.filename = f.string("filename");
    r.sizePerFileMB = f.number("sizePerFileMB");
    r.count = f.integer("count");
    const QJsonValue locations = f.optional("locations");
    // Without the key, locations keeps its initial value; with [], it is assigned an empty list.
    if (!locations.isUndefined()) {
        if (!locations.isArray())
            f.fail(QStringLiteral("expected an array for 'locations' but found ") + typeName(locations));
        QStringList list;
        const QJsonArray array = locations.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // One entry that is not a string fails the record, and with it the manifest, rather
            // than being left out of the list.
            if (!array.at(i).isString())
                f.fail(QStringLiteral("expected a string in 'locations' but found ") + typeName(array.at(i)));
            list << array.at(i).toString();
        }
        r.locations = list;
    }
    return r;
}

// Values are positional, in the order download, upload, ping, and all three must be present as
// numbers.
DemoManifest::NetworkStats decodeNetwork(const QJsonValue& v)
{
    const Fields f(v, QStringLiteral("networkStats"));
    return {f.number("downloadMbps"), f.number("uploadMbps"), f.number("pingMs")};
}

// The block as a whole may be missing from a manifest, but once it is there each of its four keys
// is required, even when enabled is false.
DemoManifest::VirtualGen decodeVirtualGen(const QJsonValue& v)
{
    const Fields f(v, QStringLiteral("virtualDataGeneration"));
    DemoManifest::VirtualGen r;
    r.enabled = f.boolean("enabled");
    const QJsonValue categories = f.required("categories");
    if (!categories.isArray())
        f.fail(QStringLiteral("expected an array for 'categories' but found ") + typeName(categories));
    for (const QJsonValue c : categories.toArray()) {
        if (!c.isString())
            f.fail(QStringLiteral("expected a string in 'categories' but found ") + typeName(c));
        r.categories << c.toString();
    }
    r.heroItemsPerCategory = f.integer("heroItemsPerCategory");
    r.fillerItemsPerCategory = f.integer("fillerItemsPerCategory");
    return r;
}

// Takes the first value that is present, not the first that is above zero, and ignores the rest.
// With no sizeGB and a sizeMB of 250 the result is 250,000,000; with a sizeGB of 0 and a sizeMB of
// 250 it is 0. When nothing is given the size is 0 as well.
qint64 firstSize(std::initializer_list<std::pair<std::optional<double>, qint64>> candidates)
{
    for (const auto& [value, unit] : candidates)
        if (value)
            return bytesFromUnits(*value, unit).value_or(0);
    return 0;
}

} // namespace

std::optional<qint64> bytesFromUnits(double value, qint64 unit)
{
    // Rounds to the nearest byte instead of cutting off: 1.2346 KB is 1234.6 bytes and becomes
    // 1235.
    const double bytes = std::round(value * double(unit));
    // The finite test is needed for NaN, for which both comparisons are false. The upper bound is
    // exclusive because 2^63 is one more than the largest 64-bit value, while -2^63 itself can be
    // stored.
    if (!std::isfinite(bytes) || bytes >= 9223372036854775808.0 || bytes < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(bytes);
}

DemoFileCategory manifestCategory(const QString& text)
{
    // Built on the first call and shared afterwards. Keys must be in lower case, since the text is
    // lowered before the lookup.
    static const QHash<QString, DemoFileCategory> table = {
        {QStringLiteral("apps"), DemoFileCategory::apps},
        {QStringLiteral("system"), DemoFileCategory::system},
        {QStringLiteral("documents"), DemoFileCategory::documents},
        {QStringLiteral("images"), DemoFileCategory::images},
        {QStringLiteral("audio"), DemoFileCategory::audio},
        {QStringLiteral("video"), DemoFileCategory::video},
        {QStringLiteral("archives"), DemoFileCategory::archives},
        {QStringLiteral("developer"), DemoFileCategory::developer},
        {QStringLiteral("logs"), DemoFileCategory::logs},
    };
    // Matching ignores case, so "Video" finds video. Unknown text is not an error and falls into
    // the other category.
    return table.value(text.toLower(), DemoFileCategory::other);
}

// The order of each list sets the priority: the largest unit comes first and wins when a record
// gives more than one.
qint64 DemoManifest::File::sizeBytes() const { return firstSize({{sizeGB, GB}, {sizeMB, MB}, {sizeKB, KB}}); }
qint64 DemoManifest::CleanupItem::sizeBytes() const { return firstSize({{sizeGB, GB}, {sizeMB, MB}}); }
qint64 DemoManifest::Tetherfold::sizeBytes() const { return bytesFromUnits(sizeGB, GB).value_or(0); }
qint64 DemoManifest::App::sizeBytes() const { return firstSize({{sizeGB, GB}, {sizeMB, MB}}); }
qint64 DemoManifest::FarsiftItem::sizeBytes() const { return firstSize({{sizeMB, MB}, {sizeKB, KB}}); }

// Syntax errors and a top level that is not an object are reported before any record is read;
// these two failures return directly instead of going through the exception.
Result<DemoManifest, QString> DemoManifest::decode(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Result<DemoManifest, QString>::failure(QStringLiteral("The data is not valid JSON (%1 at offset %2)")
                                                          .arg(parseError.errorString())
                                                          .arg(parseError.offset));
    if (!doc.isObject())
        return Result<DemoManifest, QString>::failure(QStringLiteral("The top level of the data is not an object"));

    // The order of the steps decides which error is reported when there are several, since the
    // first one ends the decoding. The partly filled manifest goes out of scope with the block, so
    // a caller gets a complete result or only a message.
    try {
        const QJsonObject root = doc.object();
        const Fields top(root, QStringLiteral("manifest"));
        DemoManifest m;
        m.persona = decodePersona(top.required("persona"));
        m.hardware = decodeHardware(top.required("hardware"));
        m.files = strictList<File>(top, "files", decodeFile);
        m.cleanupCandidates = strictList<CleanupItem>(top, "cleanupCandidates", decodeCleanup);
        m.tetherfolds = strictList<Tetherfold>(top, "tetherfolds", decodeTetherfold);
        m.installedApps = strictList<App>(top, "installedApps", decodeApp);

        // Found items are hand-edited most often; one bad row must not cost
        // the whole persona, so it is logged and skipped.
        const QJsonValue found = top.optional("farsiftItems");
        // This list is lenient as a whole too: when the key is missing, null or not an array, the
        // list stays empty and decoding goes on.
        if (found.isArray()) {
            const QJsonArray array = found.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                // The try sits inside the loop so that a bad row ends only its own turn. The index
                // still counts skipped rows, so the logged place matches the row's position in the
                // file.
                try {
                    m.farsiftItems.append(decodeFarsift(array.at(i), at(QStringLiteral("farsiftItems"), i)));
                } catch (const DecodeError& e) {
                    DebugLogger::log(QStringLiteral("AssetLoader: Failed to decode farsiftItem: ") + e.message);
                }
            }
        }

        m.duplicates = strictList<Duplicate>(top, "duplicates", decodeDuplicate);
        // Running the lambda on the spot lets a missing key return an empty order without leaving
        // decode itself. Errors thrown inside it still reach the catch below and fail the
        // manifest.
        m.swipeCardOrder = [&] {
            QStringList out;
            const QJsonValue v = top.optional("swipeCardOrder");
            if (v.isUndefined())
                return out;
            if (!v.isArray())
                top.fail(QStringLiteral("expected an array for 'swipeCardOrder' but found ") + typeName(v));
            for (const QJsonValue s : v.toArray()) {
                if (!s.isString())
                    top.fail(QStringLiteral("expected a string in 'swipeCardOrder' but found ") + typeName(s));
                out << s.toString();
            }
            return out;
        }();
        m.networkStats = decodeNetwork(top.required("networkStats"));
        const QJsonValue virtualGen = top.optional("virtualDataGeneration");
        // An absent or null block is left at the manifest's initial value; one that is present
        // must decode fully.
        if (!virtualGen.isUndefined())
            m.virtualDataGeneration = decodeVirtualGen(virtualGen);
        return Result<DemoManifest, QString>::success(std::move(m));
    } catch (const DecodeError& e) {
        return Result<DemoManifest, QString>::failure(e.message);
    }
}

} // namespace kv
