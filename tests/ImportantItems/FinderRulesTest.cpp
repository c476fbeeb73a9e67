#include "ImportantItems/DriveDiscovery.h"
#include "ImportantItems/FinderRules.h"
#include "ImportantItems/ImportantItemsDrives.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace {

using namespace kv::Finder;
using kv::ScatteredFile;

ScatteredFile found(const QString& name, const QSet<QString>& reasons, const QString& folder = "/home/u/Documents")
{
    ScatteredFile f;
    f.name = name;
    f.path = folder + "/" + name;
    f.matchedReasons = reasons;
    f.category = kv::RavaVozuvCategory::important;
    return f;
}

QStringList names(const QList<ScatteredFile>& files)
{
    QStringList out;
    for (const ScatteredFile& f : files)
        out << f.name;
    return out;
}

TEST(FinderMasking, NamesDottedNamesAndShortNames)
{
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"passport.pdf", "pas*****.pdf"},
        {"visa.pdf", "****.pdf"},
        {"W2.pdf", "**.pdf"},
        {"ab.pdf", "**.pdf"},
        {"statement2023.xlsx", "sta*****.xlsx"},
        {"abcdefghij.txt", "abc*****.txt"},  // never more than five stars
        {"notes", "not**"},
        {"tax.return.2023.pdf", "***.return.2023.pdf"},  // everything after the first dot is extension
        {".profile", "pro****"},
        {"a..b", "*..b"},
        {"...", "***"},
        {"", ""},
        {"notes.", "not**"},
        {"Zoe\u0308.pdf", "***.pdf"},  // e and a combining mark are one character
        {"résumé_final.docx", "rés*****.docx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskedFilename(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.name;
    }
}

TEST(FinderGrouping, ThresholdOrderAndIndividualItems)
{
    QList<ScatteredFile> results;
    for (int i = 0; i < 12; ++i)
        results << found(QString("passport%1.pdf").arg(i), {"passport"});
    for (int i = 0; i < 3; ++i)
        results << found(QString("tax%1.pdf").arg(i), {"tax return"});
    GroupedStructure g = groupedStructure(results, {"passport", "tax return"});
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(g.groups[0].id, "passport");
    EXPECT_EQ(g.groups[0].files.size(), 12);
    EXPECT_EQ(g.orphans.size(), 3);

    // Exactly 11 make a group; 10 do not.
    QList<ScatteredFile> eleven = results.mid(0, 11), ten = results.mid(0, 10);
    EXPECT_EQ(groupedStructure(eleven, {"passport"}).groups.size(), 1);
    EXPECT_TRUE(groupedStructure(ten, {"passport"}).groups.isEmpty());
    EXPECT_EQ(groupedStructure(ten, {"passport"}).orphans.size(), 10);

    // Without keywords nothing is grouped.
    EXPECT_TRUE(groupedStructure(results, {}).groups.isEmpty());
    EXPECT_EQ(groupedStructure(results, {}).orphans.size(), 15);

    // Each result once, under the first keyword (in the order given) that accounts for it.
    QList<ScatteredFile> both;
    for (int i = 0; i < 11; ++i)
        both << found(QString("both%1.pdf").arg(i), {"passport", "Tax"});
    g = groupedStructure(both, {"Tax", "passport"});
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(g.groups[0].id, "Tax");

    // Groups in plain character order: capitals first.
    QList<ScatteredFile> two;
    for (int i = 0; i < 11; ++i)
        two << found(QString("p%1.pdf").arg(i), {"passport"}) << found(QString("t%1.pdf").arg(i), {"Tax"});
    g = groupedStructure(two, {"passport", "Tax"});
    ASSERT_EQ(g.groups.size(), 2);
    EXPECT_EQ(g.groups[0].id, "Tax");
    EXPECT_EQ(g.groups[1].id, "passport");
}

TEST(FinderGrouping, FilesOfAGroupInNameOrder)
{
    QList<ScatteredFile> results;
    for (const char* n : {"File10.pdf", "file2.pdf", "File1.pdf", "b.pdf", "A.pdf", "file20.pdf", "File3.pdf",
                          "c.pdf", "d.pdf", "e.pdf", "file100.pdf"})
        results << found(n, {"passport"});
    const GroupedStructure g = groupedStructure(results, {"passport"});
    ASSERT_EQ(g.groups.size(), 1);
    EXPECT_EQ(names(g.groups[0].files),
              QStringList({"A.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf", "File1.pdf", "file2.pdf", "File3.pdf",
                           "File10.pdf", "file20.pdf", "file100.pdf"}));
}

TEST(FinderFilter, NoiseIsHiddenButNotTheUsersOwnDocuments)
{
    QList<ScatteredFile> results;
    for (const char* n : {"~$Budget.docx", ".DS_Store", "README.md", "LICENSE", "license-mit.txt", "MyLicensePlate.pdf",
                          "iPods manual.pdf", "node_modules", "Drivers_License.pdf", "passport.pdf"})
        results << found(n, {"passport", "license"});

    FilterState state;
    state.selectedKeywords = {"passport"};
    EXPECT_EQ(names(filteredResults(results, state)), QStringList({"passport.pdf"}));

    // A name that holds a keyword the user ticked is the user's document:
    // Drivers_License.pdf stays for "license", the LICENSE files do not.
    state.selectedKeywords = {"passport", "license"};
    EXPECT_EQ(names(filteredResults(results, state)),
              QStringList({"MyLicensePlate.pdf", "Drivers_License.pdf", "passport.pdf"}));
    // Typed text keeps no noise name, not even one that holds it: with
    // "license" unticked, "plate" finds nothing here.
    state.selectedKeywords = {"passport"};
    for (const char* typed : {"plate", "Plate", "manual"}) {
        state.userQuery = typed;
        EXPECT_EQ(names(filteredResults(results, state)), QStringList()) << typed;
    }
    state.selectedKeywords = {"passport", "license"};
    state.userQuery = "plate";
    EXPECT_EQ(names(filteredResults(results, state)), QStringList({"MyLicensePlate.pdf"}));
    state.userQuery.clear();

    // With system files shown, everything stays.
    state.hideSystemFiles = false;
    EXPECT_EQ(filteredResults(results, state).size(), results.size());

    // Only the name is tested: a file inside a node_modules folder stays.
    state.hideSystemFiles = true;
    EXPECT_EQ(filteredResults({found("index.pdf", {"passport"}, "/home/u/p/node_modules")}, state).size(), 1);
}

TEST(FinderFilter, TypedTextAndKeywordsMatchNamesAndReasons)
{
    const QList<ScatteredFile> results = {found("scan.pdf", {"Passport", "Contains Text"}),
                                          found("tax-2023.pdf", {"tax return"}), found("notes.txt", {"resume"})};
    FilterState state;
    // The typed text found only in a reason keeps the file.
    state.userQuery = "PASS";
    EXPECT_EQ(names(filteredResults(results, state)), QStringList({"scan.pdf"}));
    state.userQuery = "2023";
    EXPECT_EQ(names(filteredResults(results, state)), QStringList({"tax-2023.pdf"}));
    state.userQuery.clear();

    // Containment works both ways.
    const struct {
        const char* keyword;
        QStringList kept;
    } cases[] = {
        {"Tax", {"tax-2023.pdf"}},
        {"passport scan", {"scan.pdf"}},
        {"resumes", {"notes.txt"}},
        {"visa", {}},
    };
    for (const auto& c : cases) {
        state.selectedKeywords = {c.keyword};
        EXPECT_EQ(names(filteredResults(results, state)), c.kept) << c.keyword;
    }
}

TEST(FinderFilter, CategoriesAndCustomExtensions)
{
    QList<ScatteredFile> results;
    for (const char* n : {"a.pdf", "b.PDF", "c.docx", "d.sh", "e.yaml", "f.png", "g.tar.gz", "h"})
        results << found(n, {"passport"});
    const struct {
        SmartCategory category;
        const char* custom;
        QStringList kept;
    } cases[] = {
        {SmartCategory::everything, "", {"a.pdf", "b.PDF", "c.docx", "d.sh", "e.yaml", "f.png", "g.tar.gz", "h"}},
        {SmartCategory::documents, "", {"a.pdf", "b.PDF", "c.docx"}},
        {SmartCategory::images, "", {"f.png"}},
        {SmartCategory::archives, "", {"g.tar.gz"}},
        // The developer filter uses the same list as the developer scan.
        {SmartCategory::developer, "", {"d.sh", "e.yaml"}},
        {SmartCategory::custom, ".PDF", {"a.pdf", "b.PDF"}},
        {SmartCategory::custom, "tar.gz", {}},
        {SmartCategory::custom, "", {"a.pdf", "b.PDF", "c.docx", "d.sh", "e.yaml", "f.png", "g.tar.gz", "h"}},
    };
    for (const auto& c : cases) {
        FilterState state;
        state.smartCategory = c.category;
        state.customExtension = c.custom;
        EXPECT_EQ(names(filteredResults(results, state)), c.kept) << rawValue(c.category).toStdString() << c.custom;
    }
}

TEST(FinderFilter, AgeUsesModificationThenCreationDate)
{
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
    ScatteredFile recent = found("recent.pdf", {"passport"});
    recent.modificationDate = now.addDays(-3);
    ScatteredFile modifiedLongAgo = found("old.pdf", {"passport"});
    modifiedLongAgo.modificationDate = now.addDays(-40);
    modifiedLongAgo.creationDate = now.addDays(-1);
    ScatteredFile createdOnly = found("created.pdf", {"passport"});
    createdOnly.creationDate = now.addDays(-20);
    ScatteredFile undated = found("undated.pdf", {"passport"});
    ScatteredFile onCutoff = found("edge.pdf", {"passport"});
    onCutoff.modificationDate = now.addDays(-7);
    const QList<ScatteredFile> results = {recent, modifiedLongAgo, createdOnly, undated, onCutoff};

    const struct {
        AgeFilter age;
        QStringList kept;
    } cases[] = {
        {AgeFilter::anyTime, {"recent.pdf", "old.pdf", "created.pdf", "undated.pdf", "edge.pdf"}},
        {AgeFilter::last7Days, {"recent.pdf", "edge.pdf"}},
        {AgeFilter::last30Days, {"recent.pdf", "created.pdf", "edge.pdf"}},
        {AgeFilter::last6Months, {"recent.pdf", "old.pdf", "created.pdf", "edge.pdf"}},
    };
    for (const auto& c : cases) {
        FilterState state;
        state.ageFilter = c.age;
        state.now = now;
        EXPECT_EQ(names(filteredResults(results, state)), c.kept) << rawValue(c.age).toStdString();
    }
    // Calendar months, clamped rather than wrapped.
    EXPECT_EQ(*cutoffDate(AgeFilter::last6Months, QDateTime(QDate(2024, 8, 31), QTime(0, 0))),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
}

TEST(FinderFilter, OnePathFoundTwiceBecomesOneRecord)
{
    ScatteredFile first = found("passport.pdf", {"passport"});
    first.matchCount = 2;
    first.matchSnippets = {{"passport", "first passport"}};
    ScatteredFile second = found("passport.pdf", {"visa"});
    second.matchCount = 5;
    second.matchSnippets = {{"passport", "second passport"}, {"visa", "a visa"}};
    second.size = 999;
    ScatteredFile other = found("other.pdf", {"visa"});

    const QList<ScatteredFile> merged = filteredResults({first, other, second}, FilterState{});
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].id, first.id);
    EXPECT_EQ(merged[0].matchedReasons, QSet<QString>({"passport", "visa"}));
    EXPECT_EQ(merged[0].matchCount, 5);
    EXPECT_EQ(merged[0].matchSnippets.value("passport"), "first passport");
    EXPECT_EQ(merged[0].matchSnippets.value("visa"), "a visa");
    EXPECT_EQ(merged[0].size, first.size);

    // A duplicate that fails a filter adds nothing.
    FilterState state;
    state.selectedKeywords = {"passport"};
    const QList<ScatteredFile> filtered = filteredResults({first, second}, state);
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered[0].matchedReasons, QSet<QString>({"passport"}));
}

TEST(FinderRow, TagsAndHighlights)
{
    const ScatteredFile f = found("a.pdf", {"passport", "Contains Text", "contract"});
    EXPECT_EQ(displayedReasons(f, "tax return", {"passport"}), QStringList({"Tax Return"}));
    EXPECT_EQ(displayedReasons(f, "", {"passport", "w2"}), QStringList({"Passport"}));
    EXPECT_EQ(displayedReasons(f, "", {"passport", "contract"}), QStringList({"Contract", "Passport"}));
    EXPECT_EQ(displayedReasons(found("t.pdf", {"tax return"}), "", {"tax"}), QStringList({"Tax"}));
    EXPECT_EQ(displayedReasons(found("t.pdf", {"Contains Text"}), "", {"visa"}), QStringList({"Contains Text"}));
    EXPECT_TRUE(displayedReasons(found("t.pdf", {}), "", {"visa"}).isEmpty());

    using Runs = QList<SnippetRun>;
    EXPECT_EQ(highlightedSnippet("My Passport and passport", {"passport", "Contains Text"}),
              Runs({{"My ", false}, {"Passport", true}, {" and ", false}, {"passport", true}}));
    // "Contains Text" is a reason, never a word to highlight; overlapping reasons merge.
    EXPECT_EQ(highlightedSnippet("Contains text: tax return", {"Contains Text", "tax", "tax return"}),
              Runs({{"Contains text: ", false}, {"tax return", true}}));
    EXPECT_EQ(highlightedSnippet("nothing here", {"visa"}), Runs({{"nothing here", false}}));
}

TEST(FinderExtensions, RecentListAndDeveloperPack)
{
    EXPECT_EQ(savedExtensions("plist,,log,bak,"), QStringList({"plist", "log", "bak"}));
    EXPECT_TRUE(savedExtensions("").isEmpty());
    EXPECT_EQ(savedExtensions(" a, b"), QStringList({" a", " b"}));  // pieces are not trimmed

    EXPECT_EQ(savedExtensionsAfterSubmit("plist,log,bak", "txt"), "txt,plist,log,bak");
    EXPECT_EQ(savedExtensionsAfterSubmit("txt,plist,log,bak", "log"), "txt,plist,log,bak");
    EXPECT_EQ(savedExtensionsAfterSubmit("log", "LOG"), "LOG,log");  // case counts
    EXPECT_EQ(savedExtensionsAfterSubmit("plist,log", ""), "plist,log");
    EXPECT_EQ(savedExtensionsAfterSubmit("a,b,c,d,e,f,g,h,i,j", "k"), "k,a,b,c,d,e,f,g,h,i");

    const QString pack = savedExtensionsWithDeveloperPack("plist,log,bak");
    EXPECT_EQ(pack, "plist,log,bak,xml,json,html,css,js,swift,py,yml,env");
    EXPECT_EQ(savedExtensionsWithDeveloperPack(pack), pack);
    // Past ten until the next new extension trims it.
    EXPECT_EQ(savedExtensions(savedExtensionsAfterSubmit(pack, "txt")).size(), 10);
}

TEST(FinderExtensions, WhatAScanIsRestrictedTo)
{
    EXPECT_EQ(allowedExtensions(SmartCategory::custom, ".PDF", {}), QStringList({"pdf"}));
    EXPECT_EQ(allowedExtensions(SmartCategory::custom, "", {}), std::nullopt);
    EXPECT_EQ(allowedExtensions(SmartCategory::developer, "", {"sh", "xml"}), QStringList({"xml", "sh"}));
    EXPECT_EQ(allowedExtensions(SmartCategory::developer, "", {}), developerExtensions());
    EXPECT_EQ(allowedExtensions(SmartCategory::documents, "pdf", {}), std::nullopt);
    EXPECT_EQ(developerExtensions().size(), 16);
    EXPECT_TRUE(developerExtensions().contains("sh") && developerExtensions().contains("yaml"));
}

TEST(FinderKeywords, OfferedKeywordsOfEachKind)
{
    EXPECT_EQ(defaultKeywords().size(), 13);
    EXPECT_EQ(cryptoKeywords().size(), 56);
    EXPECT_EQ(noisePatterns().size(), 28);
    const QStringList general = keywordsOfKind(false, {"visa", "passport"}, {"survey", "BTC"});
    EXPECT_EQ(general.size(), 13 - 1 + 2);
    EXPECT_FALSE(general.contains("survey"));
    EXPECT_EQ(general.mid(general.size() - 2), QStringList({"visa", "passport"}));  // duplicates stay
    EXPECT_EQ(keywordsOfKind(true, {"seed"}, {"BTC"}).size(), 56);
}

TEST(FinderDrives, DiscoveryRules)
{
    using kv::DriveDiscovery::VolumeFacts;
    const auto vol = [](const QString& name, std::optional<bool> ro = false, std::optional<qint64> size = 100) {
        return VolumeFacts{name, "/media/u/" + name, "/media/u/" + name, ro, size};
    };
    VolumeFacts alias = vol("Startup Alias");
    alias.resolvedPath = "/";
    const QList<kv::FinderDrive> drives = kv::DriveDiscovery::driveList(
        500, "System",
        {vol(".hidden"), vol("Recovery"), vol("Preboot"), vol("VM"), vol("Kestrelvault"), alias, vol("System"),
         vol("Backup"), vol("Backup"), vol("Installer", true), vol("Unknown RO", std::nullopt), vol("NoSize", false, std::nullopt)});
    QStringList shown;
    for (const kv::FinderDrive& d : drives)
        shown << d.name;
    EXPECT_EQ(shown, QStringList({"System", "Backup", "Unknown RO"}));
    EXPECT_EQ(drives[0], (kv::FinderDrive{"System", "/", true, 500}));
    EXPECT_FALSE(drives[1].isMainDrive);

    // An unlabelled startup disk takes the default name; an unreadable one is left out.
    EXPECT_EQ(kv::DriveDiscovery::driveList(500, "", {})[0].name, "Startup Disk");
    const QList<kv::FinderDrive> noStartup = kv::DriveDiscovery::driveList(std::nullopt, "", {vol("Backup")});
    ASSERT_EQ(noStartup.size(), 1);
    EXPECT_EQ(noStartup[0].mountPath, "/media/u/Backup");
}

// A drive remounted read-only leaves the finder's drives at once, as an
// unmounted one does: a remount is a change of the mount table too.
TEST(FinderDrives, ADriveRemountedReadOnlyLeavesTheList)
{
    kvtest::LoopDrive drive("KVFinder");
    REQUIRE_LOOP_DRIVE(drive);
    kv::ImportantItemsDrives drives;
    drives.watch();
    const auto listed = [&] {
        for (const kv::FinderDrive& d : drives.availableDrives())
            if (d.mountPath == drive.path())
                return true;
        return false;
    };
    ASSERT_TRUE(kvtest::waitUntil(listed, 20000));
    ASSERT_EQ(drive.remountReadOnly(), QString());
    EXPECT_TRUE(kvtest::waitUntil([&] { return !listed(); }, 20000)) << "still listed until a refresh";
}

} // namespace
