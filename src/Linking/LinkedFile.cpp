/*
 * Turns links into registry text and back, and supplies the small conversions around a row: dates,
 * media type, layout names and error texts. Writing builds the JSON by hand, which fixes the key
 * order, the escapes and the number format; reading goes through Qt's parser and then checks the
 * entries field by field. readRegistry applies the size limit before decodeRegistry gets the
 * bytes. The first bad entry fails the whole read, so a caller cannot take a shortened list for
 * the full one.
 */
#include "Linking/LinkedFile.h"

#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Format/FileKinds.h"
#include "Platform/ReferenceDate.h"
#include "Platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

QDateTime LinkedFile::dateLinkedTime() const { return ReferenceDate::fromSeconds(dateLinked); }

void LinkedFile::setDateLinked(const QDateTime& when) { dateLinked = ReferenceDate::toSeconds(when); }

bool LinkedFile::isHealthy() const
{
    if (DemoDataService::isDemoMode())
        return true;
    return QFileInfo::exists(destinationPath);
}

QString rawValue(FolderStructure s)
{
    // folderStructureFromRaw compares against these same texts, so after a change of wording a
    // value kept under the old one reads as nullopt.
    switch (s) {
    case FolderStructure::mediaType: return QStringLiteral("By Media Type");
    case FolderStructure::dateOnly: return QStringLiteral("By Date");
    case FolderStructure::originalPath: return QStringLiteral("Mirror Original");
    case FolderStructure::flat: return QStringLiteral("Flat (Single Folder)");
    }
    return {};
}

std::optional<FolderStructure> folderStructureFromRaw(const QString& raw)
{
    // Searching through rawValue keeps one table for both directions. The match is exact, so "by
    // date" gives nullopt, and a structure missing from allFolderStructures could not be read
    // back.
    for (FolderStructure s : allFolderStructures)
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString LinkError::message() const
{
    switch (kind) {
    case Kind::externalDriveFull: return QStringLiteral("Drive Full: ") + detail;
    case Kind::externalDriveReadOnly: return QStringLiteral("Read Only: ") + detail;
    case Kind::copyFailed: return QStringLiteral("Copy Failed: ") + detail;
    case Kind::trashFailed: return QStringLiteral("Trash Failed: ") + detail;
    case Kind::symlinkFailed: return QStringLiteral("Shortcut Failed: ") + detail;
    // The one kind whose detail never reaches the text.
    case Kind::verificationFailed: return QStringLiteral("Data Verification Failed");
    case Kind::fileSystem:
    case Kind::refused:
    case Kind::sourceChanged:
    case Kind::driveNotConnected: return detail;
    }
    return detail;
}

QString mediaTypeForPath(const QString& path)
{
    switch (FileKinds::kindOf(path, FileKinds::LinkedMedia)) {
    case FileKinds::Kind::Audio: return QStringLiteral("Audio");
    case FileKinds::Kind::Video: return QStringLiteral("Video");
    case FileKinds::Kind::Image: return QStringLiteral("Images");
    default: return QStringLiteral("Other");
    }
}

namespace {

void appendJsonString(QByteArray& out, const QString& s)
{
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        // Plain char may be signed. Without the cast the two bytes of é would be negative, pass
        // the test below 0x20 and be written as escapes.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        // JSON lets a slash stand bare or escaped, and both read back as the same character.
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double, without exponent.
QByteArray shortestNumber(double v)
{
    // Fixed notation can run past 300 characters for extreme values, hence the large buffer.
    // Ordinary ones stay short: 0.1 gives 0.1 and 3.0 gives 3.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (res.ec != std::errc())
        return QByteArray::number(v, 'g', 17);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    return QByteArray(buf, static_cast<int>(res.ptr - buf));
}

// Stricter than QUuid::fromString, which also takes braces and answers unreadable text with a null
// id instead of an error.
bool isCanonicalUuid(const QString& s)
{
    static const QRegularExpression re(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re.match(s).hasMatch();
}

} // namespace

QByteArray encodeRegistry(const QList<LinkedFile>& rows)
{
    QByteArray out = "[";
    bool first = true;
    for (const LinkedFile& f : rows) {
        if (!first)
            out += ',';
        first = false;
        out += "{\"id\":";
        appendJsonString(out, f.id.toString(QUuid::WithoutBraces).toUpper());
        out += ",\"originalPath\":";
        appendJsonString(out, f.originalPath);
        out += ",\"destinationPath\":";
        appendJsonString(out, f.destinationPath);
        out += ",\"fileName\":";
        appendJsonString(out, f.fileName);
        out += ",\"fileSize\":";
        // Written as an integer, because a trip through double would round sizes above 2^53.
        out += QByteArray::number(f.fileSize);
        out += ",\"mediaType\":";
        appendJsonString(out, f.mediaType);
        out += ",\"dateLinked\":";
        out += shortestNumber(f.dateLinked);
        // An unknown kind leaves the key out, which decodes to an empty optional again.
        if (f.isDirectory) {
            out += ",\"isDirectory\":";
            out += *f.isDirectory ? "true" : "false";
        }
        out += '}';
    }
    out += ']';
    return out;
}

Result<QList<LinkedFile>, QString> decodeRegistry(const QByteArray& json)
{
    using R = Result<QList<LinkedFile>, QString>;
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // Empty input fails here too: a registry without links has to be written as [].
    if (perr.error != QJsonParseError::NoError)
        return R::failure(QStringLiteral("The data isn’t valid JSON (%1 at offset %2).")
                              .arg(perr.errorString())
                              .arg(perr.offset));
    if (!doc.isArray())
        return R::failure(QStringLiteral("Expected an array of links."));
    QList<LinkedFile> rows;
    const QJsonArray arr = doc.array();
    for (qsizetype i = 0; i < arr.size(); ++i) {
        const QJsonValue v = arr.at(i);
        // Entries count from zero, so a problem in the first row is reported as "Entry 0".
        auto bad = [i](const QString& why) {
            return R::failure(QStringLiteral("Entry %1: %2").arg(i).arg(why));
        };
        if (!v.isObject())
            return bad(QStringLiteral("not an object."));
        const QJsonObject o = v.toObject();
        for (const char* key : {"id", "originalPath", "destinationPath", "fileName", "mediaType"}) {
            if (!o.value(QLatin1String(key)).isString())
                return bad(QStringLiteral("“%1” is missing or not a string.").arg(QLatin1String(key)));
        }
        for (const char* key : {"fileSize", "dateLinked"}) {
            if (!o.value(QLatin1String(key)).isDouble())
                return bad(QStringLiteral("“%1” is missing or not a number.").arg(QLatin1String(key)));
        }
        const QString idText = o.value(QLatin1String("id")).toString();
        if (!isCanonicalUuid(idText))
            return bad(QStringLiteral("“id” is not a UUID."));
        const QJsonValue sizeValue = o.value(QLatin1String("fileSize"));
        const QVariant sizeVariant = sizeValue.toVariant();
        qint64 size = 0;
        if (sizeVariant.typeId() == QMetaType::LongLong || sizeVariant.typeId() == QMetaType::Int) {
            size = sizeVariant.toLongLong();
        } else {
            const double d = sizeValue.toDouble();
            // 1.5 is refused for its fraction and 1e19 for its size. The bound lies just under
            // 2^63, about 9.22e18, beyond which the cast to qint64 would be undefined.
            if (std::floor(d) != d || std::fabs(d) > 9.2e18)
                return bad(QStringLiteral("“fileSize” is not a whole number."));
            size = static_cast<qint64>(d);
        }
        LinkedFile f;
        f.id = QUuid::fromString(idText);
        f.originalPath = o.value(QLatin1String("originalPath")).toString();
        f.destinationPath = o.value(QLatin1String("destinationPath")).toString();
        f.fileName = o.value(QLatin1String("fileName")).toString();
        f.fileSize = size;
        f.mediaType = o.value(QLatin1String("mediaType")).toString();
        f.dateLinked = o.value(QLatin1String("dateLinked")).toDouble();
        // Optional: older rows lack it, and a value of another kind tells nothing.
        if (const QJsonValue dir = o.value(QLatin1String("isDirectory")); dir.isBool())
            f.isDirectory = dir.toBool();
        rows << f;
    }
    return R::success(rows);
}

Result<QList<LinkedFile>, QString> readRegistry(QFile& file)
{
    using R = Result<QList<LinkedFile>, QString>;
    qint64 size = 0;
    // The size comes back beside the bytes, so that the refusal can name it next to the limit.
    const std::optional<QByteArray> bytes = RegularFile::readAtMost(file, maxRegistryBytes, &size);
    if (!bytes)
        return R::failure(QStringLiteral("The file is too large (%1; a list of linked items holds at most %2).")
                              .arg(ByteFormat::file(size), ByteFormat::file(maxRegistryBytes)));
    return decodeRegistry(*bytes);
}

} // namespace kv
