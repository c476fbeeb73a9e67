/*
 * Turns a path or a file name into the labels, symbols, colours and advice of two screens by
 * asking FileKinds for its kind under one of several lists. The duplicate family takes symbol and
 * colour from one switch, so the two stay in step. The big-file family puts a few labels of its
 * own before the shared ones and finds the colour by the label's text, so its label function and
 * colour table must agree word for word.
 */
#include "Scanners/FileTypes.h"

#include "Format/FileKinds.h"

#include <QHash>

namespace kv {

namespace {

using FileKinds::Kind;

// A plain substring test, so any folder whose name begins with "cache"
// counts; the user's cache folder on Linux is "~/.cache", which counts too.
bool underCache(const QString& path)
{
    // Lower-casing lets "/Caches/" count as well. The file's own name counts too:
    // "/data/cache.bin" contains "/cache". The second test is needed because the dot in "/.cache/"
    // keeps the first from matching.
    const QString lower = path.toLower();
    return lower.contains(QLatin1String("/cache")) || lower.contains(QLatin1String("/.cache/"));
}

// Both pointers refer to string literals, which live as long as the program, so a Look may be
// returned by value and kept.
struct Look {
    const char* icon;
    const char* color;
};

// The Duplicate Finder's symbol and colour: video by the short list, so
// mpg and mpeg fall through to "doc" and gray.
Look duplicateLook(const QString& path)
{
    const Kind kind = FileKinds::kindOf(path, FileKinds::TypeLabel);
    switch (kind) {
    case Kind::Audio: return {"music.note", "pink"};
    case Kind::Video:
        // Asked a second time under the narrower list, because the first answer comes from the
        // wider one used for labels.
        if (FileKinds::kindOf(path, FileKinds::ShortVideo) == Kind::Video)
            return {"film", "purple"};
        break;
    case Kind::Image: return {"photo", "cyan"};
    case Kind::Library: return {"shippingbox", "orange"};
    case Kind::Code: return {"chevron.left.forwardslash.chevron.right", "green"};
    case Kind::Archive: return {"doc.zipper", "gray"};
    case Kind::Installer: return {"sdcard", "brown"};
    case Kind::Pdf:
    case Kind::Document:
    case Kind::Text:
    case Kind::Spreadsheet:
    case Kind::Presentation: return {"doc.text", "blue"};
    // Kinds without a case of their own, such as Database, get the plain document.
    default: break;
    }
    return {"doc", "gray"};
}

} // namespace

namespace DuplicateFileTypes {

QString fileTypeLabel(const std::optional<QString>& path) { return FileKinds::typeLabel(path); }

QString iconForFileType(const std::optional<QString>& path)
{
    return QString::fromLatin1(path ? duplicateLook(*path).icon : "doc");
}

QString colorForFileType(const std::optional<QString>& path)
{
    return QString::fromLatin1(path ? duplicateLook(*path).color : "gray");
}

} // namespace DuplicateFileTypes

namespace BigFileTypes {

QString fileTypeLabel(const std::optional<QString>& path)
{
    if (!path)
        return QStringLiteral("File");
    // The place decides between the two: a database below "/home/u/.cache/" is a "Cache DB", the
    // same file below "/home/u/app/" a "Database".
    if (FileKinds::kindOf(*path, FileKinds::TypeLabel) == Kind::Database)
        return underCache(*path) ? QStringLiteral("Cache DB") : QStringLiteral("Database");
    if (FileKinds::extension(*path) == QLatin1String("pcm"))
        return QStringLiteral("Audio Cache");
    return FileKinds::typeLabel(path);
}

QString colorForType(const QString& label)
{
    // Built once, on the first call. The keys are label texts: a label reworded in fileTypeLabel()
    // but not here turns gray without any error.
    static const QHash<QString, QString> colors = {
        {QStringLiteral("Audio"), QStringLiteral("pink")},     {QStringLiteral("Audio Cache"), QStringLiteral("pink")},
        {QStringLiteral("Video"), QStringLiteral("purple")},   {QStringLiteral("Image"), QStringLiteral("cyan")},
        {QStringLiteral("Installer"), QStringLiteral("orange")}, {QStringLiteral("Archive"), QStringLiteral("gray")},
        {QStringLiteral("Document"), QStringLiteral("blue")},  {QStringLiteral("Code"), QStringLiteral("green")},
        {QStringLiteral("Database"), QStringLiteral("yellow")}, {QStringLiteral("Cache DB"), QStringLiteral("mint")},
        {QStringLiteral("Library"), QStringLiteral("brown")},
    };
    return colors.value(label, QStringLiteral("gray"));
}

QString iconForFile(const QString& fileName)
{
    // This list is asked first, so a name it gives one of these four kinds never reaches the
    // picture test below, which uses the list for labels.
    switch (FileKinds::kindOf(fileName, FileKinds::BigFileSymbol)) {
    case Kind::Video: return QStringLiteral("film");
    case Kind::Installer: return QStringLiteral("shippingbox");
    case Kind::Archive: return QStringLiteral("doc.zipper");
    case Kind::App: return QStringLiteral("app.badge");
    default: break;
    }
    // A picture's row shows a photo beside its "Image" badge (HEIC included).
    if (FileKinds::kindOf(fileName, FileKinds::TypeLabel) == Kind::Image)
        return QStringLiteral("photo");
    return QStringLiteral("doc");
}

QString fileTypeHint(const std::optional<QString>& path)
{
    if (!path)
        return {};
    // The tests run from the particular to the general, and the first match gives the advice.
    const Kind kind = FileKinds::kindOf(*path, FileKinds::TypeLabel);
    if (kind == Kind::Database)
        return underCache(*path) ? QStringLiteral("Cache database - usually safe to delete")
                                 : QStringLiteral("Database file - may contain app data, verify before deleting");
    if (FileKinds::extension(*path) == QLatin1String("pcm"))
        return QStringLiteral("Raw audio cache - safe to delete if not actively editing");
    if (kind == Kind::Installer)
        return QStringLiteral("Installer - safe to delete if app is already installed");
    // Comes last because it knows only the place: an installer in a cache folder has already got
    // the installer's line, and a database there its own.
    if (underCache(*path))
        return QStringLiteral("Cache file - usually safe to delete, app will recreate if needed");
    return {};
}

} // namespace BigFileTypes

} // namespace kv
