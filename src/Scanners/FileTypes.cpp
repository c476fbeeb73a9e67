#include "Scanners/FileTypes.h"

#include "Scanners/ScanRules.h"

#include <QHash>

#include <initializer_list>

namespace kv {

namespace {

using List = std::initializer_list<const char*>;

const List kAudio = {"mp3", "wav", "aac", "flac", "m4a", "aiff", "ogg", "wma"};
const List kVideoLong = {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "webm", "mpg", "mpeg"};
const List kVideoShort = {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "webm"};
const List kImage = {"jpg", "jpeg", "png", "gif", "heic", "webp", "tiff", "bmp", "raw", "psd", "ai"};
const List kLibrary = {"dylib", "framework", "a", "so", "dll", "bundle"};
const List kCode = {"swift", "py", "js", "ts", "java", "c", "cpp", "h", "m", "rb", "go", "rs"};
const List kArchive = {"zip", "rar", "7z", "tar", "gz"};
const List kInstaller = {"dmg", "pkg", "iso"};
const List kDocument = {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "csv"};
const List kDatabase = {"db", "sqlite", "sqlite3", "realm"};

bool in(const QString& ext, List list)
{
    for (const char* e : list)
        if (ext == QLatin1String(e))
            return true;
    return false;
}

QString lowerExtension(const QString& path)
{
    return ScanRules::extension(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)).toLower();
}

// A plain substring test, so any folder whose name begins with "cache"
// counts; the user's cache folder on Linux is "~/.cache", which counts too.
bool underCache(const QString& path)
{
    const QString lower = path.toLower();
    return lower.contains(QLatin1String("/cache")) || lower.contains(QLatin1String("/.cache/"));
}

// The eight lists both families share, in their order; empty when none holds it.
QString sharedLabel(const QString& ext)
{
    if (in(ext, kAudio))
        return QStringLiteral("Audio");
    if (in(ext, kVideoLong))
        return QStringLiteral("Video");
    if (in(ext, kImage))
        return QStringLiteral("Image");
    if (in(ext, kLibrary))
        return QStringLiteral("Library");
    if (in(ext, kCode))
        return QStringLiteral("Code");
    if (in(ext, kArchive))
        return QStringLiteral("Archive");
    if (in(ext, kInstaller))
        return QStringLiteral("Installer");
    if (in(ext, kDocument))
        return QStringLiteral("Document");
    return {};
}

struct Look {
    const char* icon;
    const char* color;
};

// The Duplicate Finder's symbol and colour: video by the short list, so
// mpg and mpeg fall through to "doc" and gray.
Look duplicateLook(const QString& ext)
{
    if (in(ext, kAudio))
        return {"music.note", "pink"};
    if (in(ext, kVideoShort))
        return {"film", "purple"};
    if (in(ext, kImage))
        return {"photo", "cyan"};
    if (in(ext, kLibrary))
        return {"shippingbox", "orange"};
    if (in(ext, kCode))
        return {"chevron.left.forwardslash.chevron.right", "green"};
    if (in(ext, kArchive))
        return {"doc.zipper", "gray"};
    if (in(ext, kInstaller))
        return {"sdcard", "brown"};
    if (in(ext, kDocument))
        return {"doc.text", "blue"};
    return {"doc", "gray"};
}

} // namespace

namespace DuplicateFileTypes {

QString fileTypeLabel(const std::optional<QString>& path)
{
    if (!path)
        return QStringLiteral("File");
    const QString label = sharedLabel(lowerExtension(*path));
    return label.isEmpty() ? QStringLiteral("File") : label;
}

QString iconForFileType(const std::optional<QString>& path)
{
    return QString::fromLatin1(path ? duplicateLook(lowerExtension(*path)).icon : "doc");
}

QString colorForFileType(const std::optional<QString>& path)
{
    return QString::fromLatin1(path ? duplicateLook(lowerExtension(*path)).color : "gray");
}

} // namespace DuplicateFileTypes

namespace BigFileTypes {

QString fileTypeLabel(const std::optional<QString>& path)
{
    if (!path)
        return QStringLiteral("File");
    const QString ext = lowerExtension(*path);
    if (in(ext, kDatabase))
        return underCache(*path) ? QStringLiteral("Cache DB") : QStringLiteral("Database");
    if (ext == QLatin1String("pcm"))
        return QStringLiteral("Audio Cache");
    const QString label = sharedLabel(ext);
    return label.isEmpty() ? QStringLiteral("File") : label;
}

QString colorForType(const QString& label)
{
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
    const QString ext = ScanRules::extension(fileName).toLower();
    if (in(ext, {"mp4", "mov", "avi", "mkv"}))
        return QStringLiteral("film");
    if (in(ext, {"dmg", "iso", "pkg"}))
        return QStringLiteral("shippingbox");
    if (in(ext, kArchive))
        return QStringLiteral("doc.zipper");
    if (ext == QLatin1String("app"))
        return QStringLiteral("app.badge");
    return QStringLiteral("doc");
}

QString fileTypeHint(const std::optional<QString>& path)
{
    if (!path)
        return {};
    const QString ext = lowerExtension(*path);
    if (in(ext, kDatabase))
        return underCache(*path) ? QStringLiteral("Cache database - usually safe to delete")
                                 : QStringLiteral("Database file - may contain app data, verify before deleting");
    if (ext == QLatin1String("pcm"))
        return QStringLiteral("Raw audio cache - safe to delete if not actively editing");
    if (in(ext, kInstaller))
        return QStringLiteral("Installer - safe to delete if app is already installed");
    if (underCache(*path))
        return QStringLiteral("Cache file - usually safe to delete, app will recreate if needed");
    return {};
}

} // namespace BigFileTypes

} // namespace kv
