/*
 * Exercises the search for important files from its keyword lists through query building, scanning
 * and classification to the tiles of the System Hygiene screen. Most cases own an engine and a
 * text cache in a temporary home, start a scan, wait until the scanning flag drops, then read the
 * results and the debug log. The log matters as much as the results, since it shows which queries
 * were built and which documents could not be read. A second fixture adds a home filled with real
 * PDF, DOCX, RTF, image and sound files. Demo mode and the user defaults are shared by the
 * process, so the first fixture turns demo mode off before and after each case.
 */
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Hygiene/RavaVozuvClassifier.h"
#include "Hygiene/RavaVozuvService.h"
#include "Hygiene/SystemHygieneViewModel.h"
#include "Search/MetadataGathering.h"
#include "Search/TextCache.h"
#include "Platform/DebugLogger.h"
#include "Search/MetadataQuery.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "ImportantItems/PreviewFixtures.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>

namespace {

using kv::RavaVozuvCategory;
using kv::RavaVozuvService;

// The order of the members matters: the cache needs the home's path and the engine needs the
// cache, and they are destroyed the other way round. The helpers below start scans, wait for them
// and read results without relying on their order.
class RavaVozuvServiceTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    // The case's own engine over its own text cache: lists, results and the
    // texts read start empty in each case.
    kv::TextCache texts{home.path() + "/document-text.sqlite"};
    RavaVozuvService svc{{&texts}};
    kv::UserDefaults& defaults = kv::UserDefaults::standard();

    // Runs before any member is destroyed, so gathering still under way in the background ends
    // while the cache and the home exist.
    ~RavaVozuvServiceTest() override { kv::waitForMetadataGathering(); }
    void SetUp() override { setDemo("off"); }
    void TearDown() override { setDemo("off"); }
    // Turns the event loop once after the change, so that queued reactions to the new mode have
    // run before the case goes on.
    void setDemo(const QString& raw)
    {
        kv::DemoDataService::shared().setDemoModeType(raw);
        QCoreApplication::processEvents();
    }
    // A failing ASSERT leaves only this function. After a timeout the case goes on and its own
    // checks fail as well.
    void waitForScan() { ASSERT_TRUE(QTest::qWaitFor([&] { return !svc.isScanning(); }, 20000)); }
    // Scans the default places and kinds, the two empty optionals, and returns when the scan has
    // ended. With overrideDefaults set only the given keywords are used; without it an empty list
    // means the built-in and custom ones.
    void scan(const QStringList& keywords, bool deep, const QSet<RavaVozuvCategory>& categories = kv::allRavaVozuvCategorySet(),
              bool overrideDefaults = false)
    {
        svc.scanForImportantItems(keywords, deep, categories, std::nullopt, std::nullopt, overrideDefaults);
        waitForScan();
    }
    // Sorted, so that a comparison does not depend on the order in which files were found. A
    // category without results gives an empty list.
    QStringList names(RavaVozuvCategory c) const
    {
        QStringList out;
        for (const kv::ScatteredFile& f : svc.foundFiles().value(c))
            out << f.name;
        out.sort();
        return out;
    }
    // Searches every category and stops at the first file of that name. Null when there is none.
    const kv::ScatteredFile* find(const QString& name) const
    {
        for (const auto& list : svc.foundFiles())
            for (const kv::ScatteredFile& f : list)
                if (f.name == name)
                    return &f;
        return nullptr;
    }
    // Gives the rest of the first line that holds the prefix, wherever in the line it stands, so
    // whatever the logger puts in front does not matter. Empty if no line holds it. Cases that
    // scan repeatedly rely on the log starting afresh with each scan, or they would read the line
    // of the first one.
    QString logLine(const QString& prefix) const
    {
        for (const QString& line : svc.debugLog().split('\n'))
            if (const qsizetype at = line.indexOf(prefix); at >= 0)
                return line.mid(at + prefix.size());
        return {};
    }
};

// Follows the lists through adding, removing, storing and loading. Words are trimmed and checked
// without regard to case when added, but removed only on an exact match.
TEST_F(RavaVozuvServiceTest, KeywordListsAndTheirKeys)
{
    svc.addKeyword("  Passport ");          // built in
    svc.addKeyword("Tax Return");           // built in, other case
    svc.addKeyword("   ");
    EXPECT_TRUE(svc.customKeywords().isEmpty());
    svc.addKeyword(" Project Alpha\n");
    EXPECT_EQ(svc.customKeywords(), QStringList{"Project Alpha"});
    EXPECT_EQ(defaults.value(RavaVozuvService::customKeywordsKey).toStringList(), QStringList{"Project Alpha"});
    // Refused although it is meant for the other list: it equals the custom keyword "Project
    // Alpha" apart from case.
    svc.addKeyword("project alpha", RavaVozuvService::KeywordType::crypto);
    svc.addKeyword("Seed Phrase", RavaVozuvService::KeywordType::crypto);
    EXPECT_EQ(svc.customCryptoKeywords(), QStringList{"Seed Phrase"});

    svc.removeKeyword("project alpha");  // exact comparison
    EXPECT_EQ(svc.customKeywords(), QStringList{"Project Alpha"});
    // Takes no type, so removal has to look in the crypto list as well.
    svc.removeKeyword("Seed Phrase");
    EXPECT_TRUE(svc.customCryptoKeywords().isEmpty());

    svc.addBlacklistedKeyword("resume");
    svc.addBlacklistedKeyword("cv");
    svc.removeBlacklistedKeyword("cv");
    EXPECT_EQ(svc.blacklistedKeywords(), QSet<QString>{"resume"});
    EXPECT_EQ(defaults.value(RavaVozuvService::blacklistedKeywordsKey).toStringList(), QStringList{"resume"});

    // Stored values of the wrong shape are ignored whole (the list in use
    // stays as it was); a good map is read.
    svc.setCustomKeywords({"kept"});
    // One element that is not a string spoils the whole list: "a" is not taken over on its own,
    // and the list set just before stays.
    defaults.setValue(RavaVozuvService::customKeywordsKey, QVariantList{"a", 5});
    defaults.setValue(RavaVozuvService::customCryptoKeywordsKey, QStringList{"x", "y"});
    defaults.setValue(RavaVozuvService::ignoreListKey, QStringList{"/a", "/b"});
    QVariantMap ignored;
    ignored.insert("/doc.pdf", QStringList{"tax"});
    defaults.setValue(RavaVozuvService::keywordIgnoreListKey, ignored);
    // Reads all the keys again. The damaged one must not keep the good ones after it from being
    // loaded.
    svc.loadLists();
    EXPECT_EQ(svc.customKeywords(), QStringList{"kept"});
    EXPECT_EQ(svc.customCryptoKeywords(), (QStringList{"x", "y"}));
    EXPECT_EQ(svc.ignoreList(), (QSet<QString>{"/a", "/b"}));
    EXPECT_EQ(svc.keywordIgnoreList().value("/doc.pdf"), QStringList{"tax"});
}

// An ignored pair is a path and a keyword. The file leaves the results only if the keyword occurs
// in one of its reasons, whatever the case: "TAX" fits "tax return" and "text" fits "Contains
// Text". other.pdf has the same reason as tax.pdf but another path, so it stays.
TEST_F(RavaVozuvServiceTest, IgnoringAPathTakesItOutOfTheResults)
{
    kv::ScatteredFile a, b, c;
    a.path = "/x/tax.pdf";
    a.matchedReasons = {"tax return"};
    b.path = "/x/other.pdf";
    b.matchedReasons = {"tax return"};
    c.path = "/x/text.pdf";
    c.matchedReasons = {"Contains Text"};
    svc.setFoundFiles({{RavaVozuvCategory::important, {a, b, c}}});
    svc.ignorePath("/x/tax.pdf", "TAX");
    // Repeated on purpose: the same pair must not be stored twice.
    svc.ignorePath("/x/tax.pdf", "TAX");
    svc.ignorePath("/x/text.pdf", "text");
    EXPECT_EQ(svc.keywordIgnoreList().value("/x/tax.pdf"), QStringList{"TAX"});
    ASSERT_EQ(svc.foundFiles().value(RavaVozuvCategory::important).size(), 1);
    EXPECT_EQ(svc.foundFiles().value(RavaVozuvCategory::important).first().path, "/x/other.pdf");
    svc.ignorePath("/x/other.pdf", "passport");  // not its reason: stays, the entry is still kept
    EXPECT_EQ(svc.foundFiles().value(RavaVozuvCategory::important).size(), 1);
    // One entry for each of the three paths, including the one whose file stayed in the results.
    EXPECT_EQ(svc.keywordIgnoreList().size(), 3);
}

// Checks the text of the queries instead of their results, as the choice between matching a whole
// word and matching a part is made while they are built.
TEST_F(RavaVozuvServiceTest, PredicatesBuiltFromTheKeywords)
{
    struct Case {
        QStringList keywords;
        QString filenameKeywordPart;
    };
    // cv, ledger and w2 are compared as words and only with the text, while passport and contract
    // may stand anywhere in the name or the text. One keyword gives a bare term; several are
    // joined by OR inside a further pair of brackets, as in the last row.
    const QList<Case> cases = {
        {{"cv"}, R"(kMDItemTextContent ==[cd] "cv")"},
        {{"ledger"}, R"(kMDItemTextContent ==[cd] "ledger")"},
        {{"passport"}, R"((kMDItemFSName LIKE[cd] "*passport*" OR kMDItemTextContent LIKE[cd] "*passport*"))"},
        {{"w2", "contract"},
         R"((kMDItemTextContent ==[cd] "w2" OR (kMDItemFSName LIKE[cd] "*contract*" OR kMDItemTextContent LIKE[cd] "*contract*")))"},
    };
    for (const Case& c : cases) {
        // A single category keeps the part on file kinds the same in each row, and overriding the
        // defaults keeps the built-in keywords out. Only the keyword part then varies.
        scan(c.keywords, true, {RavaVozuvCategory::archives}, true);
        EXPECT_EQ(logLine("Predicate: "),
                  R"((kMDItemFSName LIKE[cd] "*.zip" OR kMDItemFSName LIKE[cd] "*.dmg" OR kMDItemFSName LIKE[cd] "*.rar" OR kMDItemFSName LIKE[cd] "*.7z") AND )" +
                      c.filenameKeywordPart)
            << c.keywords.join(",").toStdString();
    }
    // In the content query "ledger" is a CONTAINS term, "w2" a word.
    scan({"ledger", "w2"}, true, {RavaVozuvCategory::important}, true);
    // The content query exists only if there were keywords to search for, so it is checked before
    // it is used.
    ASSERT_TRUE(svc.contentQuery());
    EXPECT_EQ(svc.contentQuery()->predicate().description(),
              R"(kMDItemTextContent CONTAINS[cd] "ledger" OR kMDItemTextContent ==[cd] "w2")");

    // No scan keywords: the defaults and the custom ones, a custom one differing only in case added once.
    svc.setCustomKeywords({"PASSPORT", "Zebra File"});
    scan({}, true, {RavaVozuvCategory::important}, false);
    const QString content = svc.contentQuery()->predicate().description();
    // "PASSPORT" is already built in as "passport". Counting without regard to case would give 2
    // if it had been added again.
    EXPECT_EQ(content.count("passport", Qt::CaseInsensitive), 1);
    // Custom keywords come after the built-in ones, so the last one added ends the predicate.
    EXPECT_TRUE(content.endsWith(R"(kMDItemTextContent CONTAINS[cd] "Zebra File")"));
    EXPECT_TRUE(svc.debugLog().contains("Starting Main (Filename) Query..."));
    EXPECT_FALSE(svc.debugLog().contains("Main Query Triggered"));
    EXPECT_TRUE(svc.hasCompletedScan());

    // Overriding the defaults with no keywords: no content query at all.
    scan({}, true, {RavaVozuvCategory::important}, true);
    // Leaving out the content query must not leave the scan waiting for it: it still has to end as
    // complete.
    EXPECT_TRUE(svc.debugLog().contains("No keywords to search for - aborting content query"));
    EXPECT_EQ(svc.statusMessage(), "Scan Complete");
}

// A home whose own path holds no keyword, since keywords match anywhere in a path.
class HomeScanTest : public RavaVozuvServiceTest {
protected:
    // Deletes its folder when destroyed or replaced, so candidates rejected in SetUp do not pile
    // up.
    std::unique_ptr<QTemporaryDir> root;
    // Hides the base fixture's home, so that cases written with home.path() and home.writeFile()
    // use the keyword-free folder. The base's own home lives on behind it and still holds the text
    // cache.
    struct Writer {
        QString base;
        QString mkdir(const QString& rel) const
        {
            QDir().mkpath(base + "/" + rel);
            return base + "/" + rel;
        }
        void writeFile(const QString& rel, const QByteArray& bytes) const
        {
            // Creates the parent folders first, since QFile does not create them on opening.
            QDir().mkpath(QFileInfo(base + "/" + rel).absolutePath());
            QFile f(base + "/" + rel);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        // Filler of one repeated letter, for files where only the name, the place or the size
        // counts.
        void writeFile(const QString& rel, int size) const { writeFile(rel, QByteArray(size, 'x')); }
        QString path() const { return base; }
    } home;

    void SetUp() override
    {
        RavaVozuvServiceTest::SetUp();
        // The path is put in lower case but the keywords are taken as they are, so the check
        // relies on the built-in list being in lower case.
        const auto clean = [](const QString& path) {
            const QString lower = path.toLower();
            return std::none_of(kv::RavaVozuvLists::defaultSmartKeywords().begin(),
                                kv::RavaVozuvLists::defaultSmartKeywords().end(),
                                [&](const QString& k) { return lower.contains(k); });
        };
        // The random part of the name may spell a short keyword by chance, and then every file
        // below would match. New folders are drawn until the path is free of keywords.
        do
            root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kvscan-XXXXXX");
        while (!clean(root->path()));
        home.base = root->path();
        qputenv("HOME", home.base.toUtf8());  // restored by the fixture's TempHome
        // "cvs" holds the letters cv but is not that word. The file has to end up among plain
        // documents, which fails if short keywords match inside words.
        home.writeFile("Documents/Taxes/notes.txt", QByteArray("Nothing here but the word cvs."));
        home.writeFile("Documents/letter.txt", QByteArray("Dear bank,\nplease find my passport copy attached.\n"));
        kvtest::writePdf(home.mkdir("Documents") + "/statement.pdf", {{"Quarterly invoice for services"}});
        kvtest::writeDocx(home.mkdir("Desktop") + "/job.docx", {"Employment contract", "Signed"});
        home.writeFile("Downloads/scan.rtf", QByteArray("{\\rtf1 My driver's license renewal}"));
        // Plain bytes under a Word name. They spell a keyword twice, so reading them as raw text
        // would show up as a match.
        home.writeFile("Downloads/fake.docx", QByteArray("passport passport"));
        QImage(64, 48, QImage::Format_RGB32).save(home.mkdir("Pictures") + "/beach.png");
        home.writeFile("Music/Vocal Stem.wav", 100);
        home.writeFile("Music/system.wav", 100);
        // This file and the one below must not be in the results: one lies in a build folder, the
        // other in a hidden cache.
        home.writeFile("code/build/out.pdf", 100);
        home.writeFile(".cache/thumb.png", 100);
    }
};

// Follows eleven files through gathering, classification and the reading of text. Documents with a
// keyword in their text move to the important category, and the others stay under their kind.
TEST_F(HomeScanTest, ScanByCategoryFindsFilesWithTheirReasonsAndSnippets)
{
    scan({}, false);
    EXPECT_EQ(svc.statusMessage(), "Scan Complete");
    EXPECT_TRUE(svc.hasCompletedScan());
    // Between the classification's first and last line the log names only
    // the documents that could not be read.
    const QStringList lines = svc.debugLog().split('\n');
    // Finds the first log line holding the text, or the end of the list, which the check on the
    // order below turns into a failure.
    const auto at = [&](const QString& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); });
    };
    // Ten of the eleven files written reach the classification and nine are kept: 4 important, 2
    // documents and one each of images, stems and audio. out.pdf and thumb.png are the two that
    // drop out.
    const auto first = at("] Processing filename Results. Raw Count: 10");
    const auto last = at("] ✅ Finished Processing. Local Count: 9");
    // If the first line is missing its iterator equals end() and cannot come before the last, so
    // this one check covers a missing line as well as a wrong order.
    ASSERT_TRUE(last != lines.end() && first < last) << svc.debugLog().toStdString();
    EXPECT_TRUE(std::all_of(first + 1, last, [](const QString& l) { return l.contains("] ⚠️ "); }))
        << svc.debugLog().toStdString();
    EXPECT_EQ(names(RavaVozuvCategory::images), QStringList{"beach.png"});
    EXPECT_EQ(names(RavaVozuvCategory::stems), QStringList{"Vocal Stem.wav"});
    EXPECT_EQ(names(RavaVozuvCategory::audio), QStringList{"system.wav"});
    EXPECT_EQ(names(RavaVozuvCategory::documents), (QStringList{"fake.docx", "notes.txt"}));
    EXPECT_EQ(names(RavaVozuvCategory::important), (QStringList{"job.docx", "letter.txt", "scan.rtf", "statement.pdf"}));

    const kv::ScatteredFile* beach = find("beach.png");
    ASSERT_TRUE(beach);
    EXPECT_EQ(beach->width, 64);
    EXPECT_EQ(beach->height, 48);

    struct Expect {
        const char* name;
        const char* keyword;
        const char* snippet;
    };
    // Keywords come back capitalised, as they are shown, so "Passport" and not "passport" is the
    // key of the snippet. The four dots after the first snippet are the sentence's full stop
    // followed by the ellipsis.
    const Expect expected[] = {
        {"letter.txt", "Passport", "...Dear bank, please find my passport copy attached...."},
        {"statement.pdf", "Invoice", "...Quarterly invoice for services..."},
        {"job.docx", "Contract", "...Employment contract Signed..."},
        {"scan.rtf", "Driver's License", "...My driver's license renewal..."},
    };
    for (const Expect& e : expected) {
        const kv::ScatteredFile* f = find(e.name);
        ASSERT_TRUE(f) << e.name;
        EXPECT_TRUE(f->matchedReasons.contains("Contains Text")) << e.name;
        // Both sides are reduced to single spaces, because line breaks and paragraph ends in a
        // document are not the same in every format.
        EXPECT_EQ(f->matchSnippets.value(e.keyword).simplified(), QString(e.snippet).simplified()) << e.name;
        EXPECT_GE(f->matchCount, 1) << e.name;
    }
    // Not a Word document inside: its text is never taken from its raw bytes.
    const kv::ScatteredFile* fake = find("fake.docx");
    ASSERT_TRUE(fake);
    // No matches, although the bytes of the file hold "passport" twice.
    EXPECT_EQ(fake->matchCount, 0);
    EXPECT_TRUE(svc.debugLog().contains("⚠️ Unreadable: " + home.path() + "/Downloads/fake.docx"));
}

// A deep scan runs a query on names and one on contents, and the same file may come back from
// both. The results have to be merged before the scan counts as finished, with no query left
// pending.
TEST_F(HomeScanTest, DeepScanMergesBothQueries)
{
    svc.addBlacklistedKeyword("license");
    scan({}, true);
    EXPECT_EQ(svc.pendingQueries(), 0);
    // Found by both queries, reported once, reasons united.
    int letters = 0;
    // Counts over all categories, since a second copy of the file could also have been filed under
    // another one.
    for (const auto& list : svc.foundFiles())
        for (const kv::ScatteredFile& f : list)
            letters += f.name == "letter.txt";
    EXPECT_EQ(letters, 1);
    const kv::ScatteredFile* letter = find("letter.txt");
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->category, RavaVozuvCategory::important);
    EXPECT_TRUE(letter->matchedReasons.contains("Passport"));
    EXPECT_TRUE(svc.debugLog().contains("Content Query Did Finish Gathering"));
    EXPECT_TRUE(svc.debugLog().contains("Main Query Did Finish Gathering"));
}

// Given keywords narrow the scan as well as mark the hits: the picture is not reported although
// its category was asked for. fake.docx is not among the important files either, as its text
// cannot be read.
TEST_F(HomeScanTest, ScanByKeywordFindsOnlyMatchingFiles)
{
    scan({"passport"}, false);
    EXPECT_EQ(names(RavaVozuvCategory::important), QStringList{"letter.txt"});
    EXPECT_TRUE(svc.foundFiles().value(RavaVozuvCategory::images).isEmpty());
}

// A start during a scan must change nothing, and a reset must cut the running scan off from the
// results, even though its queries may still be working in the background.
TEST_F(HomeScanTest, SecondStartWhileScanningAndResetDropLateResults)
{
    // Called directly because the scan helper would wait for the end, and this case needs a scan
    // that is still running.
    svc.scanForImportantItems({}, true, kv::allRavaVozuvCategorySet());
    ASSERT_TRUE(svc.isScanning());
    const QString log = svc.debugLog();
    svc.scanForImportantItems({"x"}, false, {RavaVozuvCategory::images});
    // The same log means the second call was turned away before it wrote or cleared anything.
    EXPECT_EQ(svc.debugLog(), log);
    svc.reset();
    EXPECT_FALSE(svc.isScanning());
    EXPECT_EQ(svc.pendingQueries(), 0);
    // A single line break means a single line: the reset empties the log before it writes its own
    // message.
    EXPECT_EQ(svc.debugLog().count('\n'), 1);
    EXPECT_TRUE(svc.debugLog().trimmed().endsWith("Resetting Service..."));
    QTest::qWait(1500);   // proves that nothing happens: no result of the reset scans lands
    EXPECT_TRUE(svc.foundFiles().isEmpty());
    EXPECT_FALSE(svc.hasCompletedScan());
    EXPECT_EQ(svc.pendingQueries(), 0);
}

// In demo mode the results come from a made-up profile and not from the disk. Files are sorted by
// kind and path, and then only the categories asked for are kept.
TEST_F(RavaVozuvServiceTest, DemoScanAnswersFromTheProfile)
{
    kv::DemoProfile profile;
    const auto entry = [](const QString& name, const QString& path, kv::DemoFileCategory c) {
        kv::DemoFile f;
        f.name = name;
        f.path = path;
        f.size = 1000;
        f.category = c;
        return f;
    };
    // Each entry tests one rule. Taxes.PDF has no useful category and must be recognised by its
    // extension in capitals. Card.txt counts as important because of its folder, whereas
    // "Important" with a capital leaves Scan.pdf among the documents. The entry without an
    // extension must appear in none of the lists checked.
    profile.rootFileSystem = {entry("Important/Scan.pdf", "/Users/demo/Important/Scan.pdf", kv::DemoFileCategory::documents),
                              entry("Taxes.PDF", "/Users/demo/Taxes.PDF", kv::DemoFileCategory::other),
                              entry("Track.wav", "/Users/demo/Track.wav", kv::DemoFileCategory::audio),
                              entry("Card.txt", "/Users/demo/important/Card.txt", kv::DemoFileCategory::other),
                              entry("notes", "/Users/demo/notes", kv::DemoFileCategory::other)};
    kv::DemoFarsiftItem lost;
    lost.name = "passport.jpg";
    lost.path = "/Users/demo/passport.jpg";
    lost.keyword = "passport";
    // Items listed with a keyword are a separate source. This one is reported as important
    // although that category is not in the request, and its keyword becomes its only reason.
    profile.farsiftItems = {lost};
    home.mkdir("Desktop");
    setDemo("silicon");
    kv::DemoDataService::shared().setProfile(profile);

    svc.scanForImportantItems({"resume", "passport"}, false, {RavaVozuvCategory::documents, RavaVozuvCategory::audio});
    // Read before waiting, so this line has to be written while the scan is being started.
    EXPECT_EQ(logLine("Starting Scan. Keywords: "), R"(["resume", "passport"], Deep: false)");
    waitForScan();
    EXPECT_EQ(names(RavaVozuvCategory::documents), (QStringList{"Important/Scan.pdf", "Taxes.PDF"}));
    EXPECT_EQ(names(RavaVozuvCategory::audio), QStringList{"Track.wav"});
    EXPECT_EQ(names(RavaVozuvCategory::important), QStringList{"passport.jpg"});  // Card.txt's category was not asked for
    EXPECT_EQ(find("passport.jpg")->matchedReasons, QSet<QString>{"passport"});
    EXPECT_TRUE(svc.hasCompletedScan());
    QFile log(kv::DebugLogger::logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("RavaVozuvService: Added item 'passport.jpg' keyword='passport'"));

    // Leaving demo mode drops the demo results, but the scan still counts as completed.
    setDemo("off");
    EXPECT_TRUE(svc.foundFiles().isEmpty());
    EXPECT_FALSE(svc.isScanning());
    EXPECT_TRUE(svc.hasCompletedScan());
}

// A plain scan (every category, no keywords, the default places and kinds)
// fills System Hygiene's tiles; a search narrowed the finder's way does not,
// except in demo data, which answers every scan alike.
TEST_F(RavaVozuvServiceTest, OnlyPlainScansFillTheHygieneTiles)
{
    // The two files make sure that every row scanning the disk finds something: the picture serves
    // the row limited to images, the text file the one with a keyword.
    home.writeFile("Pictures/beach.jpg", 4000);
    home.writeFile("Documents/passport.txt", QByteArray("passport"));
    // The screen's model is given this case's engine, so its tiles show that engine's results.
    kv::SystemHygieneViewModel vm({&svc}, nullptr);
    const auto all = kv::allRavaVozuvCategorySet();
    using Drives = std::optional<QStringList>;
    // The first row is the plain scan, and the other rows with demo mode off differ from it in one
    // argument each. An empty list of drives counts as plain just like no list at all.
    const struct {
        const char* what;
        QStringList keywords;
        QSet<RavaVozuvCategory> categories;
        Drives drives;
        Drives extensions;
        const char* demo;
        bool plain;
    } cases[] = {
        {"System Hygiene's scan", {}, all, std::nullopt, std::nullopt, "off", true},
        {"no drives chosen", {}, all, QStringList{}, std::nullopt, "off", true},
        {"a keyword", {"passport"}, all, std::nullopt, std::nullopt, "off", false},
        {"a chosen drive", {}, all, QStringList{home.path()}, std::nullopt, "off", false},
        {"further kinds", {}, all, std::nullopt, QStringList{"log"}, "off", false},
        {"some categories", {}, {RavaVozuvCategory::images}, std::nullopt, std::nullopt, "off", false},
        {"a keyword in demo data", {"passport"}, all, QStringList{"/"}, std::nullopt, "silicon", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, because the last one needs demo data and the others the disk.
        setDemo(c.demo);
        svc.scanForImportantItems(c.keywords, false, c.categories, c.drives, c.extensions);
        waitForScan();
        // Needed before the tiles are judged: without any results they would be off in every row,
        // whether the scan was plain or not.
        ASSERT_TRUE(svc.hasResults());
        EXPECT_EQ(svc.resultsArePlain(), c.plain);
        EXPECT_EQ(vm.hasResults(), c.plain);
        int enabled = 0;
        for (const QVariant& t : vm.categoryTiles())
            enabled += t.toMap().value("enabled").toBool();
        // With a plain scan at least one tile is on; with a narrowed one they must all be off
        // despite the results.
        EXPECT_EQ(enabled > 0, c.plain);
    }
}

// The screen draws and feeds the search it was given.
TEST(SystemHygieneScreen, TilesAndKeywordsAreTheGivenSearchs)
{
    kvtest::TempHome home;
    // Declared before the model that uses it, so the model is destroyed first.
    RavaVozuvService engine;
    kv::SystemHygieneViewModel vm({&engine}, nullptr);
    QSignalSpy tilesChanged(&vm, &kv::SystemHygieneViewModel::categoryTilesChanged);
    kv::ScatteredFile a, b;
    a.path = home.writeFile("Docs/a.pdf", 10);
    // The recorded size differs from the 10 bytes on disk. The total must come from the results,
    // 1000 + 2500 = 3500, and not from reading the files again, which would give 20.
    a.size = 1000;
    b.path = home.writeFile("Docs/b.pdf", 10);
    b.size = 2500;
    engine.setFoundFiles({{RavaVozuvCategory::documents, {a, b}}});
    // One change of the results gives one signal, however many files and tiles are concerned.
    EXPECT_EQ(tilesChanged.size(), 1);
    int shown = 0;
    for (const QVariant& t : vm.categoryTiles()) {
        const QVariantMap tile = t.toMap();
        const bool documents = tile.value("category") == kv::rawValue(RavaVozuvCategory::documents);
        // The other tiles are checked for zero as well, so files counted under a wrong category
        // would be noticed.
        EXPECT_EQ(tile.value("fileCount").toInt(), documents ? 2 : 0);
        EXPECT_EQ(tile.value("totalSize").toDouble(), documents ? 3500 : 0);
        shown += tile.value("enabled").toBool();
    }
    EXPECT_EQ(shown, 1);

    // The keyword goes the way of the input field: the model passes it to its own engine and then
    // empties the field for the next one.
    vm.setNewKeyword("Quarterly Plan");
    vm.addKeyword();
    EXPECT_TRUE(engine.customKeywords().contains("Quarterly Plan"));
    EXPECT_TRUE(vm.newKeyword().isEmpty());
}

} // namespace
