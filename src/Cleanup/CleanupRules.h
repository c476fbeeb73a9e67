#pragma once

#include "Cleanup/CleanupModel.h"
#include "Platform/SavedFilters.h"
#include "Platform/Volumes.h"

#include <QList>
#include <QStringList>
#include <array>
#include <optional>

// The pure rules behind the System Junk screen: sort orders, the name
// filter, saved filter texts, and the tables that pick a row's icon, colour
// and type label. Kept free of widgets so that they can be tested alone.
namespace kv {

enum class CleanupSortOrder {
    sizeDesc, sizeAsc, type, dateCreatedDesc, dateCreatedAsc, dateModifiedDesc, dateModifiedAsc,
    locationAsc, locationDesc, nameAsc, nameDesc,
};

inline constexpr std::array<CleanupSortOrder, 11> allCleanupSortOrders = {
    CleanupSortOrder::sizeDesc,        CleanupSortOrder::sizeAsc,         CleanupSortOrder::type,
    CleanupSortOrder::dateCreatedDesc, CleanupSortOrder::dateCreatedAsc,  CleanupSortOrder::dateModifiedDesc,
    CleanupSortOrder::dateModifiedAsc, CleanupSortOrder::locationAsc,     CleanupSortOrder::locationDesc,
    CleanupSortOrder::nameAsc,         CleanupSortOrder::nameDesc,
};

QString rawValue(CleanupSortOrder order);
std::optional<CleanupSortOrder> cleanupSortOrderFromRaw(const QString& raw);

// A stable sort: items the order considers equal keep their relative order.
QList<CleanableItem> sortedCleanupItems(QList<CleanableItem> items, CleanupSortOrder order);

// The name filter and the show-selected-only switch.
struct CleanupFilter {
    QString text;
    bool exclude = false;
    bool selectedOnly = false;
    bool passes(const CleanableItem& item) const;
};

// The saved filter texts as stored under "savedCleanupFilters".
inline QStringList decodeSavedFilters(const QString& raw) { return SavedFilters::decode(raw); }
inline QString encodeSavedFilters(const QStringList& filters) { return SavedFilters::encode(filters); }

// Row tables: a system symbol and a colour name (a Theme colour) for a file
// name, and the type label the "Type" order groups by.
QString iconForFile(const QString& fileName, bool isDirectory);
// Whether an item of this `fileType` is a folder: "Directory", and the texts
// the scanner gives the folders it offers whole (a browser's cache, the
// system's update cache …), which are folders too.
bool isFolderType(const std::optional<QString>& fileType);
QString colorForFileType(const QString& fileName);
QString fileTypeLabel(const std::optional<QString>& path);

// True for a path on an external drive (Volumes::externalDrives()).
bool isExternalDrive(const QString& path, const QList<MountedVolume>& volumes);
bool isExternalDrive(const QString& path);

// Caches the developer tools rebuild at once.
bool isDeveloperCache(const QString& path);

} // namespace kv
