#include "Cleanup/CleanupRules.h"

#include "Cleanup/JunkScanner.h"
#include "Platform/Paths.h"

#include <algorithm>

namespace kv {

QString rawValue(CleanupSortOrder order)
{
    switch (order) {
    case CleanupSortOrder::sizeDesc: return QStringLiteral("Size (Largest)");
    case CleanupSortOrder::sizeAsc: return QStringLiteral("Size (Smallest)");
    case CleanupSortOrder::type: return QStringLiteral("Type");
    case CleanupSortOrder::dateCreatedDesc: return QStringLiteral("Created (Newest)");
    case CleanupSortOrder::dateCreatedAsc: return QStringLiteral("Created (Oldest)");
    case CleanupSortOrder::dateModifiedDesc: return QStringLiteral("Modified (Newest)");
    case CleanupSortOrder::dateModifiedAsc: return QStringLiteral("Modified (Oldest)");
    case CleanupSortOrder::locationAsc: return QStringLiteral("Location (A-Z)");
    case CleanupSortOrder::locationDesc: return QStringLiteral("Location (Z-A)");
    case CleanupSortOrder::nameAsc: return QStringLiteral("Name (A-Z)");
    case CleanupSortOrder::nameDesc: return QStringLiteral("Name (Z-A)");
    }
    return {};
}

std::optional<CleanupSortOrder> cleanupSortOrderFromRaw(const QString& raw)
{
    for (CleanupSortOrder o : allCleanupSortOrders)
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

namespace {

// Texts compare by Unicode scalar values after canonical composition, not by
// the user's locale; UTF-8 byte order is scalar order.
QByteArray textKey(const QString& s)
{
    return s.normalized(QString::NormalizationForm_C).toUtf8();
}

// A missing date sorts as the distant past.
qint64 dateKey(const std::optional<QDateTime>& d)
{
    return d && d->isValid() ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

struct SortKey {
    qint64 number = 0;
    QByteArray text;
};

} // namespace

QList<CleanableItem> sortedCleanupItems(QList<CleanableItem> items, CleanupSortOrder order)
{
    if (items.size() < 2)
        return items;
    // Keys are derived once per item; the comparisons then only read them.
    std::vector<std::pair<SortKey, qsizetype>> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const CleanableItem& it = items.at(i);
        SortKey k;
        switch (order) {
        case CleanupSortOrder::sizeDesc:
        case CleanupSortOrder::sizeAsc: k.number = it.size; break;
        case CleanupSortOrder::type:
            k.text = textKey(fileTypeLabel(it.path));
            k.number = it.size;
            break;
        case CleanupSortOrder::dateCreatedDesc:
        case CleanupSortOrder::dateCreatedAsc: k.number = dateKey(it.creationDate); break;
        case CleanupSortOrder::dateModifiedDesc:
        case CleanupSortOrder::dateModifiedAsc: k.number = dateKey(it.modificationDate); break;
        case CleanupSortOrder::locationAsc:
        case CleanupSortOrder::locationDesc: k.text = textKey(it.path); break;
        case CleanupSortOrder::nameAsc:
        case CleanupSortOrder::nameDesc: k.text = textKey(it.name.toLower()); break;
        }
        keyed.emplace_back(std::move(k), i);
    }
    auto before = [order](const SortKey& a, const SortKey& b) {
        switch (order) {
        case CleanupSortOrder::sizeDesc:
        case CleanupSortOrder::dateCreatedDesc:
        case CleanupSortOrder::dateModifiedDesc: return a.number > b.number;
        case CleanupSortOrder::sizeAsc:
        case CleanupSortOrder::dateCreatedAsc:
        case CleanupSortOrder::dateModifiedAsc: return a.number < b.number;
        case CleanupSortOrder::type: return a.text != b.text ? a.text < b.text : a.number > b.number;
        case CleanupSortOrder::locationAsc:
        case CleanupSortOrder::nameAsc: return a.text < b.text;
        case CleanupSortOrder::locationDesc:
        case CleanupSortOrder::nameDesc: return a.text > b.text;
        }
        return false;
    };
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    QList<CleanableItem> out;
    out.reserve(items.size());
    for (const auto& k : keyed)
        out << items.at(k.second);
    return out;
}

bool CleanupFilter::passes(const CleanableItem& item) const
{
    if (selectedOnly && !item.isSelected)
        return false;
    if (text.isEmpty())
        return true;
    const bool match = item.name.contains(text, Qt::CaseInsensitive);
    return exclude ? !match : match;
}

namespace {

bool in(const QString& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == QLatin1String(e))
            return true;
    return false;
}

} // namespace

QString iconForFile(const QString& fileName, bool isDirectory)
{
    if (isDirectory)
        return QStringLiteral("folder.fill");
    const QString ext = pathExtension(fileName).toLower();
    if (in(ext, {"mp4", "mov", "avi", "mkv", "wmv", "flv", "webm", "m4v"}))
        return QStringLiteral("film");
    if (in(ext, {"jpg", "jpeg", "png", "gif", "bmp", "tiff", "heic", "webp", "svg", "ico"}))
        return QStringLiteral("photo");
    if (in(ext, {"mp3", "wav", "aac", "flac", "m4a", "wma", "ogg"}))
        return QStringLiteral("music.note");
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("doc.text.fill");
    if (in(ext, {"doc", "docx"}))
        return QStringLiteral("doc.fill");
    if (in(ext, {"xls", "xlsx"}))
        return QStringLiteral("tablecells");
    if (in(ext, {"ppt", "pptx"}))
        return QStringLiteral("rectangle.fill.on.rectangle.fill");
    if (in(ext, {"txt", "rtf"}))
        return QStringLiteral("doc.plaintext");
    if (in(ext, {"swift", "py", "js", "ts", "html", "css", "json", "xml", "java", "c", "cpp", "h"}))
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    if (in(ext, {"zip", "rar", "7z", "tar", "gz", "dmg"}))
        return QStringLiteral("doc.zipper");
    if (ext == QLatin1String("app"))
        return QStringLiteral("app.fill");
    if (in(ext, {"pkg", "iso"}))
        return QStringLiteral("shippingbox.fill");
    if (ext == QLatin1String("log"))
        return QStringLiteral("doc.text.magnifyingglass");
    return QStringLiteral("doc");
}

QString colorForFileType(const QString& fileName)
{
    const QString ext = pathExtension(fileName).toLower();
    if (in(ext, {"mp4", "mov", "avi", "mkv", "wmv", "flv", "webm", "m4v"}))
        return QStringLiteral("purple");
    if (in(ext, {"jpg", "jpeg", "png", "gif", "bmp", "tiff", "heic", "webp", "svg", "ico"}))
        return QStringLiteral("pink");
    if (in(ext, {"mp3", "wav", "aac", "flac", "m4a", "wma", "ogg"}))
        return QStringLiteral("green");
    if (in(ext, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf"}))
        return QStringLiteral("blue");
    if (in(ext, {"swift", "py", "js", "ts", "html", "css", "json", "xml", "java", "c", "cpp", "h"}))
        return QStringLiteral("cyan");
    if (in(ext, {"zip", "rar", "7z", "tar", "gz", "dmg", "pkg", "iso"}))
        return QStringLiteral("orange");
    return QStringLiteral("gray");
}

QString fileTypeLabel(const std::optional<QString>& path)
{
    if (!path)
        return QStringLiteral("File");
    const qsizetype slash = path->lastIndexOf(QLatin1Char('/'));
    const QString ext = pathExtension(path->mid(slash + 1)).toLower();
    if (in(ext, {"mp3", "wav", "aac", "flac", "m4a", "aiff", "ogg", "wma"}))
        return QStringLiteral("Audio");
    if (in(ext, {"mp4", "mov", "avi", "mkv", "m4v", "wmv", "webm", "mpg", "mpeg"}))
        return QStringLiteral("Video");
    if (in(ext, {"jpg", "jpeg", "png", "gif", "heic", "webp", "tiff", "bmp", "raw", "psd", "ai"}))
        return QStringLiteral("Image");
    if (in(ext, {"dylib", "framework", "a", "so", "dll", "bundle"}))
        return QStringLiteral("Library");
    if (in(ext, {"swift", "py", "js", "ts", "java", "c", "cpp", "h", "m", "rb", "go", "rs"}))
        return QStringLiteral("Code");
    if (in(ext, {"zip", "rar", "7z", "tar", "gz"}))
        return QStringLiteral("Archive");
    if (in(ext, {"dmg", "pkg", "iso"}))
        return QStringLiteral("Installer");
    if (in(ext, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "csv"}))
        return QStringLiteral("Document");
    return QStringLiteral("File");
}

bool isExternalDrive(const QString& path, const QList<MountedVolume>& volumes)
{
    const MountedVolume* best = nullptr;
    for (const MountedVolume& v : volumes)
        if (Paths::isSameOrInside(path, v.mountPoint) && (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = &v;
    return best && best->isExternalDrive;
}

bool isExternalDrive(const QString& path)
{
    return isExternalDrive(path, Volumes::mounted());
}

bool isDeveloperCache(const QString& path)
{
    for (const char* s : {"Library/Developer/CoreSimulator", "Library/Developer/Xcode/DerivedData",
                          "Library/Caches/com.apple.dt.Xcode", "DerivedData"})
        if (path.contains(QLatin1String(s)))
            return true;
    return false;
}

} // namespace kv
