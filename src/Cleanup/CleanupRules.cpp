/*
 * Sorts and filters cleanup items and picks the icon, colour, type label and drive or cache status
 * for a file. Sorting first reduces an item to a small key, orders the keys, then builds a new
 * list through the saved indices. The icon and colour come from one table, so the two cannot
 * disagree about a file's kind. Apart from the one-argument isExternalDrive, which asks for the
 * mounted volumes, results follow from the arguments.
 */
#include "Cleanup/CleanupRules.h"

#include "Cleanup/JunkScanner.h"
#include "Format/FileKinds.h"
#include "Format/TextOrder.h"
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
    // An order has to be in allCleanupSortOrders to be found here; a case in rawValue alone is not
    // enough.
    for (CleanupSortOrder o : allCleanupSortOrders)
        if (rawValue(o) == raw)
            return o;
    return std::nullopt;
}

namespace {

QString textKey(const QString& s) { return TextOrder::key(s); }

// A missing date sorts as the distant past.
qint64 dateKey(const std::optional<QDateTime>& d)
{
    // An invalid date counts as missing. The smallest number puts such items last in the
    // newest-first orders and first in the oldest-first ones.
    return d && d->isValid() ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// What one item is compared by. Size and date orders fill only the number, name and location
// orders only the text, and the type order both.
struct SortKey {
    qint64 number = 0;
    QString text;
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
            // The label is worked out from the path, not taken from the item's fileType; the size
            // is kept to break ties within a type.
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
        // Names are lowercased before the key is made, whereas paths go in as they are.
        case CleanupSortOrder::nameDesc: k.text = textKey(it.name.toLower()); break;
        }
        // The index leads back to the item once the keys have changed places.
        keyed.emplace_back(std::move(k), i);
    }
    // Must stay a strict order, false for equal keys both ways round, as std::stable_sort
    // requires; a >= or <= here would break that.
    auto before = [order](const SortKey& a, const SortKey& b) {
        switch (order) {
        case CleanupSortOrder::sizeDesc:
        case CleanupSortOrder::dateCreatedDesc:
        case CleanupSortOrder::dateModifiedDesc: return a.number > b.number;
        case CleanupSortOrder::sizeAsc:
        case CleanupSortOrder::dateCreatedAsc:
        case CleanupSortOrder::dateModifiedAsc: return a.number < b.number;
        case CleanupSortOrder::type: {
            const int c = TextOrder::compareKeys(a.text, b.text);
            // Types run in ascending order, and within one type the larger item comes first: of
            // two items with the same label and sizes 300 and 100, the 300 leads.
            return c != 0 ? c < 0 : a.number > b.number;
        }
        case CleanupSortOrder::locationAsc:
        case CleanupSortOrder::nameAsc: return TextOrder::compareKeys(a.text, b.text) < 0;
        case CleanupSortOrder::locationDesc:
        case CleanupSortOrder::nameDesc: return TextOrder::compareKeys(a.text, b.text) > 0;
        }
        return false;
    };
    // The descending orders have comparisons of their own instead of reversing an ascending
    // result, which would also turn round the items that compare equal.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    QList<CleanableItem> out;
    out.reserve(items.size());
    for (const auto& k : keyed)
        out << items.at(k.second);
    return out;
}

// Both conditions must hold. With the text "log", "Error.LOG" passes, and with exclude set it is
// the one held back.
bool CleanupFilter::passes(const CleanableItem& item) const
{
    if (selectedOnly && !item.isSelected)
        return false;
    // Without a text there is nothing to match, so exclude has no effect; otherwise it would hide
    // the whole list, as every name contains the empty string.
    if (text.isEmpty())
        return true;
    const bool match = item.name.contains(text, Qt::CaseInsensitive);
    return exclude ? !match : match;
}

namespace {

// Points at string literals, which live as long as the program, so it can be returned by value
// without owning anything.
struct JunkLook {
    const char* symbol;
    const char* color;
};

// System Junk's own symbols and colours; log files and applications get a
// symbol but stay gray.
JunkLook junkLook(const QString& fileName)
{
    using FileKinds::Kind;
    switch (FileKinds::kindOf(fileName, FileKinds::JunkRow)) {
    case Kind::Video: return {"film", "purple"};
    case Kind::Image: return {"photo", "pink"};
    case Kind::Audio: return {"music.note", "green"};
    case Kind::Pdf: return {"doc.text.fill", "blue"};
    case Kind::Document: return {"doc.fill", "blue"};
    case Kind::Spreadsheet: return {"tablecells", "blue"};
    case Kind::Presentation: return {"rectangle.fill.on.rectangle.fill", "blue"};
    case Kind::Text: return {"doc.plaintext", "blue"};
    case Kind::Code: return {"chevron.left.forwardslash.chevron.right", "cyan"};
    case Kind::Archive: return {"doc.zipper", "orange"};
    case Kind::App: return {"app.fill", "gray"};
    case Kind::Installer: return {"shippingbox.fill", "orange"};
    case Kind::Log: return {"doc.text.magnifyingglass", "gray"};
    default: return {"doc", "gray"};
    }
}

} // namespace

QString iconForFile(const QString& fileName, bool isDirectory)
{
    // Tested before the name, so a folder called "backup.zip" still gets the folder symbol.
    if (isDirectory)
        return QStringLiteral("folder.fill");
    return QString::fromLatin1(junkLook(fileName).symbol);
}

bool isFolderType(const std::optional<QString>& fileType)
{
    static const QStringList folders = {QStringLiteral("Directory"), QStringLiteral("Browser Cache"),
                                        QStringLiteral("System Cache"), QStringLiteral("Install Residue"),
                                        QStringLiteral("Local Device Backups")};
    // The whole text must match, including case; an item without a type is not a folder.
    return fileType && folders.contains(*fileType);
}

// A folder has no colour of its own: it is coloured by its name's extension.
QString colorForFileType(const QString& fileName) { return QString::fromLatin1(junkLook(fileName).color); }

QString fileTypeLabel(const std::optional<QString>& path) { return FileKinds::typeLabel(path); }

// The deepest mount point holding the path decides. For "/media/usb/a" both "/" (1 character) and
// "/media/usb" (10) match, and the longer wins; otherwise the root volume could answer for the
// drive. A path on none of the volumes is not external.
bool isExternalDrive(const QString& path, const QList<MountedVolume>& volumes)
{
    const MountedVolume* best = nullptr;
    for (const MountedVolume& v : volumes)
        if (Paths::isSameOrInside(path, v.mountPoint) && (!best || v.mountPoint.size() > best->mountPoint.size()))
            best = &v;
    return best && best->isExternalDrive;
}

// Asks for the mounted volumes on each call; for many paths, fetch the list once and use the other
// overload.
bool isExternalDrive(const QString& path)
{
    return isExternalDrive(path, Volumes::mounted());
}

bool isDeveloperCache(const QString& path)
{
    // Compared as plain, case-sensitive text anywhere in the path, so the home folder in front of
    // it does not matter.
    for (const char* s : {"Library/Developer/CoreSimulator", "Library/Developer/Xcode/DerivedData",
                          "Library/Caches/com.apple.dt.Xcode", "DerivedData"})
        if (path.contains(QLatin1String(s)))
            return true;
    return false;
}

} // namespace kv
