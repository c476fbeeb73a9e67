/*
 * Checks the rules that sort, filter and label cleanup rows, using items built in memory with
 * made-up paths. Most tests are tables of inputs and expected results, run through one loop that
 * names the failing row. The sort tests also depend on the order of the input list, since equal
 * items must keep it.
 */
#include "Cleanup/CleanupRules.h"

#include <gtest/gtest.h>

using kv::CleanableItem;
using kv::CleanupSortOrder;

namespace {

// Days count from a fixed date in UTC, so results do not depend on the clock or time zone. A day
// left out leaves that date unset, which the date orders need as a case of its own.
CleanableItem item(const QString& name, qint64 size, std::optional<int> createdDay = {},
                   std::optional<int> modifiedDay = {}, const QString& folder = "/home/u/.cache")
{
    CleanableItem i;
    i.name = name;
    i.path = folder + "/" + name;
    i.size = size;
    const QDateTime base = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    if (createdDay)
        i.creationDate = base.addDays(*createdDay);
    if (modifiedDay)
        i.modificationDate = base.addDays(*modifiedDay);
    return i;
}

QStringList names(const QList<CleanableItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.name;
    return out;
}

// Every order on one fixture; ties keep the scan order.
TEST(CleanupSort, ElevenStableOrders)
{
    // The values are chosen to tie: Zed and alpha share a size, Zed and photo.png a creation day,
    // Zed and notes.txt a modification day. alpha has no creation date and cache no modification
    // date.
    const QList<CleanableItem> scan = {
        item("Zed", 200, 5, 1),         item("alpha", 200, {}, 3),   item("cache", 2'000'000'000, 2, {}),
        item("Cache", 5'000'000'000, 9, 2), item("notes.txt", 50, 1, 1), item("photo.png", 10, 5, 4),
    };
    // A descending order is not simply the ascending one reversed: Zed stays ahead of alpha in
    // both size orders, and cache ahead of Cache in both name orders, which ignore case. Items
    // without a date count as oldest, so they come last when descending and first when ascending.
    // Location compares case-sensitively, putting Zed before alpha. Within the type order, the
    // four names without an extension run from largest to smallest.
    const QList<QPair<CleanupSortOrder, QStringList>> cases = {
        {CleanupSortOrder::sizeDesc, {"Cache", "cache", "Zed", "alpha", "notes.txt", "photo.png"}},
        {CleanupSortOrder::sizeAsc, {"photo.png", "notes.txt", "Zed", "alpha", "cache", "Cache"}},
        {CleanupSortOrder::type, {"notes.txt", "Cache", "cache", "Zed", "alpha", "photo.png"}},
        {CleanupSortOrder::dateCreatedDesc, {"Cache", "Zed", "photo.png", "cache", "notes.txt", "alpha"}},
        {CleanupSortOrder::dateCreatedAsc, {"alpha", "notes.txt", "cache", "Zed", "photo.png", "Cache"}},
        {CleanupSortOrder::dateModifiedDesc, {"photo.png", "alpha", "Cache", "Zed", "notes.txt", "cache"}},
        {CleanupSortOrder::dateModifiedAsc, {"cache", "Zed", "notes.txt", "Cache", "alpha", "photo.png"}},
        {CleanupSortOrder::locationAsc, {"Cache", "Zed", "alpha", "cache", "notes.txt", "photo.png"}},
        {CleanupSortOrder::locationDesc, {"photo.png", "notes.txt", "cache", "alpha", "Zed", "Cache"}},
        {CleanupSortOrder::nameAsc, {"alpha", "cache", "Cache", "notes.txt", "photo.png", "Zed"}},
        {CleanupSortOrder::nameDesc, {"Zed", "photo.png", "notes.txt", "cache", "Cache", "alpha"}},
    };
    // Fails when a sort order is added without a row in this table.
    ASSERT_EQ(cases.size(), qsizetype(kv::allCleanupSortOrders.size()));
    for (const auto& [order, expected] : cases)
        EXPECT_EQ(names(kv::sortedCleanupItems(scan, order)), expected) << kv::rawValue(order).toStdString();

    // Switching between the size orders never swaps equal sizes.
    const auto once = kv::sortedCleanupItems(scan, CleanupSortOrder::sizeDesc);
    // Each sort works on the previous result, so a single unstable pass could leave alpha ahead of
    // Zed.
    const auto back = kv::sortedCleanupItems(kv::sortedCleanupItems(once, CleanupSortOrder::sizeAsc),
                                             CleanupSortOrder::sizeDesc);
    EXPECT_EQ(names(back), names(once));
    EXPECT_TRUE(kv::sortedCleanupItems({}, CleanupSortOrder::type).isEmpty());
}

TEST(CleanupSort, LabelsRoundTripExactly)
{
    EXPECT_EQ(kv::rawValue(CleanupSortOrder::sizeDesc), "Size (Largest)");
    for (CleanupSortOrder o : kv::allCleanupSortOrders)
        EXPECT_EQ(kv::cleanupSortOrderFromRaw(kv::rawValue(o)), o);
    // Lookup is case-sensitive: a label in other casing gives no order instead of a near match.
    EXPECT_FALSE(kv::cleanupSortOrderFromRaw("size (largest)"));
}

TEST(CleanupFilter, IncludeExcludeCaseAndSelection)
{
    CleanableItem logs = item("Logs", 1), catalog = item("Catalog", 1), other = item("Caches", 1);
    catalog.isSelected = true;
    struct Case { QString text; bool exclude; bool selectedOnly; QStringList kept; };
    // Text matches anywhere in the name regardless of case, so "log" keeps Catalog too. Empty text
    // filters nothing, even when excluding. A single space is not trimmed and matches none of
    // these names. The selection is a further condition: Logs matches "log" but is dropped from
    // the selected-only row because it is not selected.
    const QList<Case> cases = {
        {"", false, false, {"Logs", "Catalog", "Caches"}},
        {"", true, false, {"Logs", "Catalog", "Caches"}},
        {"log", false, false, {"Logs", "Catalog"}},
        {"LOG", false, false, {"Logs", "Catalog"}},
        {"log", true, false, {"Caches"}},
        {"log", false, true, {"Catalog"}},
        {" ", false, false, {}},
        {"caché", false, false, {}},   // marks must match
    };
    for (const Case& c : cases) {
        const kv::CleanupFilter f{c.text, c.exclude, c.selectedOnly};
        QStringList kept;
        for (const auto& i : {logs, catalog, other})
            if (f.passes(i))
                kept << i.name;
        EXPECT_EQ(kept, c.kept) << c.text.toStdString() << c.exclude << c.selectedOnly;
    }
}

TEST(CleanupFilter, SavedFiltersFormat)
{
    EXPECT_EQ(kv::decodeSavedFilters(R"(["Cache","logs"])"), (QStringList{"Cache", "logs"}));
    EXPECT_EQ(kv::encodeSavedFilters({"Cache", "logs"}), R"(["Cache","logs"])");
    EXPECT_EQ(kv::encodeSavedFilters({}), "[]");
    // Bad input yields an empty list as a whole: ["a",1] does not keep its valid "a".
    for (const QString& bad : {QString("not json"), QString(R"({"a":1})"), QString(R"(["a",1])"), QString()})
        EXPECT_TRUE(kv::decodeSavedFilters(bad).isEmpty()) << bad.toStdString();
}

TEST(CleanupRowTables, IconColourAndTypeLabel)
{
    struct Case { QString name; bool dir; QString icon; QString colour; QString label; };
    // The folder flag affects only the icon, so bundle.zip is orange and an Archive either way.
    // Extensions match regardless of case, as clip.MOV shows. Icon and label are decided
    // separately: song.aiff is labelled Audio but has the plain doc icon, while logo.svg has the
    // photo icon and the label File.
    const QList<Case> cases = {
        {"clip.MOV", false, "film", "purple", "Video"},
        {"bundle.zip", true, "folder.fill", "orange", "Archive"},
        {"bundle.zip", false, "doc.zipper", "orange", "Archive"},
        {"song.aiff", false, "doc", "gray", "Audio"},
        {"logo.svg", false, "photo", "pink", "File"},
        {"data.json", false, "chevron.left.forwardslash.chevron.right", "cyan", "File"},
        {"setup.pkg", false, "shippingbox.fill", "orange", "Installer"},
        {"system.log", false, "doc.text.magnifyingglass", "gray", "File"},
        {"Tool.app", false, "app.fill", "gray", "File"},
        {"report.pdf", false, "doc.text.fill", "blue", "Document"},
        {"google-chrome", true, "folder.fill", "gray", "File"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kv::iconForFile(c.name, c.dir), c.icon) << c.name.toStdString();
        EXPECT_EQ(kv::colorForFileType(c.name), c.colour) << c.name.toStdString();
        EXPECT_EQ(kv::fileTypeLabel("/x/" + c.name), c.label) << c.name.toStdString();
    }
    EXPECT_EQ(kv::fileTypeLabel(std::nullopt), "File");
}

TEST(CleanupRowTables, ExternalDrivesAndDeveloperCaches)
{
    QList<kv::MountedVolume> volumes(2);
    volumes[0].mountPoint = "/";
    volumes[0].isRoot = true;
    volumes[1].mountPoint = "/media/u/Backup";
    volumes[1].isExternalDrive = true;
    EXPECT_TRUE(kv::isExternalDrive("/media/u/Backup/old.iso", volumes));
    // Backup2 begins with the same text as the mount point, so a match has to end at a path
    // separator. The file then falls under "/", which is not marked external.
    EXPECT_FALSE(kv::isExternalDrive("/media/u/Backup2/old.iso", volumes));
    EXPECT_FALSE(kv::isExternalDrive("/home/u/.cache/x", volumes));

    EXPECT_TRUE(kv::isDeveloperCache("/home/u/Library/Developer/Xcode/DerivedData"));
    // DerivedData counts under any parent folder, not just below Library/Developer.
    EXPECT_TRUE(kv::isDeveloperCache("/build/DerivedData/x"));
    EXPECT_FALSE(kv::isDeveloperCache("/home/u/.cache/derived"));
}

} // namespace
