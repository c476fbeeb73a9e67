/*
 * Checks how found files become sorted, explained search results. Paths and sizes go in as
 * MetadataItem records with a ClassifyContext holding the home, keywords, source and lists;
 * classifyResults hands back ScatteredFile records with a category and reasons, plus the paths it
 * could not read. The smaller steps, path keywords, stem names and text search, are also checked
 * alone. Merging comes last: a ScanMergeTable kept between calls joins the files of successive
 * queries by path. Tests that need file contents write them into a temporary home, while the
 * others use bare path strings.
 */
#include "Hygiene/RavaVozuvClassifier.h"
#include "Hygiene/RavaVozuvService.h"
#include "Hygiene/ScatteredFile.h"
#include "support/TempHome.h"

#include <QThreadPool>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>

namespace {

using kv::RavaVozuvCategory;

TEST(ScatteredFileTest, MatchedReasonAndMediaInfo)
{
    kv::ScatteredFile f;
    // With no reasons there is no value at all, not an empty string. Once a specific keyword
    // stands beside the general "Contains Text", the keyword is the one shown, whatever order the
    // set holds them in.
    EXPECT_FALSE(f.matchedReason().has_value());
    f.matchedReasons = {"Contains Text"};
    EXPECT_EQ(f.matchedReason(), QStringLiteral("Contains Text"));
    f.matchedReasons = {"Contains Text", "passport"};
    EXPECT_EQ(f.matchedReason(), QStringLiteral("passport"));

    struct Case {
        std::optional<int> w, h;
        std::optional<double> duration;
        std::optional<QString> expected;
    };
    // Either side reaching its limit is enough: 3840 wide or 2160 high gives 4K, and one pixel
    // less on both falls to the next label. Below 720p the plain size is printed. A width without
    // a height gives no resolution, so only the time remains: 205 seconds is 3 x 60 + 25, shown as
    // 03:25. Hours appear from 3600 seconds on. A duration of zero counts as unknown.
    const Case cases[] = {
        {3840, 100, {}, QStringLiteral("4K")},
        {100, 2160, {}, QStringLiteral("4K")},
        {3839, 2159, {}, QStringLiteral("1080p")},
        {1919, 1079, {}, QStringLiteral("720p")},
        {1279, 719, {}, QStringLiteral("1279x719")},
        {1920, {}, 205, QStringLiteral("03:25")},
        {1920, 1080, 3725, QStringLiteral("1080p • 01:02:05")},
        {{}, {}, 3600, QStringLiteral("01:00:00")},
        {{}, {}, 3599, QStringLiteral("59:59")},
        {{}, {}, 0, std::nullopt},
        {{}, {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        kv::ScatteredFile m;
        m.width = c.w;
        m.height = c.h;
        m.duration = c.duration;
        EXPECT_EQ(m.mediaInfo(), c.expected) << (c.expected ? c.expected->toStdString() : "none");
    }

    // The raw text is not the enumerator's name: "audio" finds nothing although
    // RavaVozuvCategory::audio exists. Unknown text gives an empty optional, not a default
    // category.
    EXPECT_FALSE(kv::ravaVozuvCategoryFromRaw("audio").has_value());
    EXPECT_EQ(kv::ravaVozuvCategoryFromRaw("Archive / Zipped"), RavaVozuvCategory::archives);
}

TEST(ClassifierTest, KeywordsInThePathAndHowKeywordsAreMatched)
{
    // Case is disregarded on both sides: "cv" is found in "CVS", and the ignored "RECEIPT"
    // silences the keyword "receipt", which "Receipts" would otherwise match.
    const kv::PathMatch m = kv::isPotentiallyImportantSync("/home/u/CVS/Receipts/scan.jpg", {"cv", "receipt", "tax"}, {"RECEIPT"});
    EXPECT_TRUE(m.matched);
    EXPECT_EQ(m.keywords, QStringList{"cv"});  // inside a longer word, and the ignored one skipped

    // Short keywords turn up inside many unrelated words, so the text search accepts some of them
    // only as whole words; the "cv" check in the next test shows the effect.
    EXPECT_TRUE(kv::isWholeWordKeyword("w-2"));
    EXPECT_TRUE(kv::isWholeWordKeyword("Ledger"));
    EXPECT_TRUE(kv::isWholeWordKeyword(QString::fromUtf8("cafe\u0301")));  // four characters, five code points
    EXPECT_FALSE(kv::isWholeWordKeyword("passport"));
    // Letters after the first of each word are lowered too, so different spellings of a keyword
    // share one form, which keys the matched set and the snippets.
    EXPECT_EQ(kv::capitalizedKeyword("tax RETURN"), QStringLiteral("Tax Return"));
    EXPECT_EQ(kv::capitalizedKeyword("w-2"), QStringLiteral("W-2"));

    // The word may be "stem" or "stems" in either case, set apart by a space, underscore, hyphen
    // or dot. Letters joined to it, as in "system" or "stemware", rule it out.
    for (const char* yes : {"Vocal Stem.wav", "drums_stem_01.mp3", "STEMS-bass.flac"})
        EXPECT_TRUE(kv::isStemName(yes)) << yes;
    for (const char* no : {"system.wav", "stemware.mp3", "track.wav"})
        EXPECT_FALSE(kv::isStemName(no)) << no;
}

TEST(ClassifierTest, TextSearchCountsHitsAndCutsSnippetsAtTheEdges)
{
    // One "invoice" at the very start plus eleven numbered lines make the twelve hits expected
    // below. They share one matched word and one snippet, which is cut around the first hit; the 7
    // in its length is the length of "invoice".
    QString text = "invoice ";
    for (int i = 0; i < 11; ++i)
        text += "Invoice number " + QString::number(i) + "\n";
    const kv::ContentCheck twelve = kv::checkTextForKeywords(text, {"invoice"});
    EXPECT_EQ(twelve.hits, 12);
    EXPECT_EQ(twelve.matched, QSet<QString>{"Invoice"});
    ASSERT_EQ(twelve.snippets.size(), 1);
    // Starts at the text's start (nothing before), 50 characters after, line feeds as spaces.
    EXPECT_EQ(twelve.snippets.value("Invoice"), "..." + text.left(7 + 50).replace('\n', ' ').trimmed() + "...");

    // The "s" rules out "cvs", and the underscore counts as part of a word, so "my_cv" is no hit
    // either. The text is shorter than the snippet's reach on both sides and is kept whole; its
    // own full stop accounts for the fourth dot.
    const kv::ContentCheck cv = kv::checkTextForKeywords("The cvs log, my_cv and CV.", {"cv"});
    EXPECT_EQ(cv.hits, 1);  // whole word only
    EXPECT_EQ(cv.snippets.value("Cv"), "...The cvs log, my_cv and CV....");

    // The keyword starts at index 101, after 100 letters and a space. The snippet reaches back 30
    // characters, to index 71, and stops at the text's end.
    const QString tail = QString(100, 'x') + " passport";
    const kv::ContentCheck end = kv::checkTextForKeywords(tail, {"passport", "Passport"});
    EXPECT_EQ(end.hits, 2);  // both spellings count; one snippet for their one capitalized form
    EXPECT_EQ(end.snippets.value("Passport"), "..." + tail.mid(101 - 30) + "...");

    // Matches are taken at 0 and 5. Moving on by one character after each match would count six.
    const kv::ContentCheck overlap = kv::checkTextForKeywords(QString(10, 'a'), {"aaaaa"});
    EXPECT_EQ(overlap.hits, 2);  // the next search starts after the previous match
}

// Fills in just the path and size and leaves the other fields at their defaults. The path need not
// exist on disk; tests that depend on a file's text write that file first.
kv::MetadataItem item(const QString& path, qint64 size = 1000)
{
    kv::MetadataItem m;
    m.path = path;
    m.size = size;
    return m;
}

TEST(ClassifierTest, CategoriesAndReasonsOfGatheredFiles)
{
    // Three files get real contents because their text, or the failure to read it, decides the
    // result. The remaining table paths are not written here, so their outcome rests on path,
    // name, size and context.
    kvtest::TempHome home;
    const QString h = home.path();
    home.writeFile("Docs/unreadable.pdf", QByteArray("not a pdf"));
    home.writeFile("Docs/passport-note.txt", QByteArray("my passport number"));
    home.writeFile("Docs/hidden-only.txt", QByteArray("bank statement"));

    // An empty category means the file must be dropped from the results. An empty vip leaves the
    // context without a list of exceptions, which differs from a list that matches nothing.
    struct Case {
        const char* label;
        QString path;
        qint64 size;
        kv::ResultSource source;
        std::optional<QStringList> vip;
        std::optional<RavaVozuvCategory> category;
        QSet<QString> reasons;
    };
    using S = kv::ResultSource;
    // Exclusion beats keywords: cv.pdf in the Trash is dropped although "cv" is searched for.
    // Listing "pdf" opens application data but not a build folder, and a hidden file needs its
    // full name listed, case aside. An important match outranks the file's kind, and a stem
    // outranks a song. The size limit is inclusive: 500 x 1,048,576 = 524,288,000 bytes is already
    // full length. For passport-note.txt the path gives "passport" and the text gives "Passport".
    // A content result stays important even when no keyword can be confirmed in its text.
    const QList<Case> cases = {
        {"photo in a receipts folder is important", h + "/Pictures/receipts/beach.jpg", 10, S::spotlight, {},
         RavaVozuvCategory::important, {"receipt"}},
        {"plain photo", h + "/Pictures/beach.JPG", 10, S::spotlight, {}, RavaVozuvCategory::images, {}},
        {"pdf in the application data", h + "/.local/share/app/a.pdf", 10, S::spotlight, {}, std::nullopt, {}},
        {"pdf in the application data let through", h + "/.local/share/app/a.pdf", 10, S::spotlight,
         QStringList{"pdf"}, RavaVozuvCategory::documents, {}},
        {"picture in the thumbnail cache", h + "/.cache/thumbnails/normal/0a1b.png", 10, S::spotlight, {},
         std::nullopt, {}},
        {"document in the Trash", h + "/.local/share/Trash/files/cv.pdf", 10, S::spotlight, {}, std::nullopt, {}},
        {"settings file", h + "/.config/app/notes.txt", 10, S::spotlight, {}, std::nullopt, {}},
        {"file in a system tree", "/usr/share/doc/app/manual.pdf", 10, S::spotlight, {}, std::nullopt, {}},
        {"file in an application folder", "/opt/App/help/guide.pdf", 10, S::spotlight, {}, std::nullopt, {}},
        {"a folder the user named Library", h + "/Library/a.pdf", 10, S::spotlight, {}, RavaVozuvCategory::documents,
         {}},
        {"hidden spreadsheet", h + "/.Data.xlsx", 10, S::spotlight, QStringList{"csv"}, std::nullopt, {}},
        {"hidden spreadsheet by name", h + "/.Data.xlsx", 10, S::spotlight, QStringList{".data.xlsx"},
         RavaVozuvCategory::spreadsheets, {}},
        {"build folder always skipped", h + "/x/build/a.pdf", 10, S::spotlight, QStringList{"pdf"}, std::nullopt, {}},
        {"stem", h + "/Music/Vocal Stem.wav", 10, S::spotlight, {}, RavaVozuvCategory::stems, {"Audio Stem"}},
        {"system is no stem", h + "/Music/system.wav", 10, S::spotlight, {}, RavaVozuvCategory::audio, {}},
        {"mp3 is a song", h + "/Music/a.mp3", 10, S::spotlight, {}, RavaVozuvCategory::songs, {}},
        {"mp3 stem", h + "/Music/bass stem.mp3", 10, S::spotlight, {}, RavaVozuvCategory::stems, {"Audio Stem"}},
        {"movie under 500 MiB", h + "/m.mov", 524'287'999, S::spotlight, {}, RavaVozuvCategory::movies, {}},
        {"movie of exactly 500 MiB", h + "/m.mov", 524'288'000, S::spotlight, {}, RavaVozuvCategory::fullLengthMovies, {}},
        {"webm is a movie", h + "/m.webm", 600'000'000, S::spotlight, {}, RavaVozuvCategory::fullLengthMovies, {}},
        {"unknown kind dropped", h + "/notes.xyz", 10, S::spotlight, {}, std::nullopt, {}},
        {"text names the keyword", h + "/Docs/passport-note.txt", 10, S::spotlight, {}, RavaVozuvCategory::important,
         {"passport", "Passport", "Contains Text"}},
        {"content result that cannot be read", h + "/Docs/unreadable.pdf", 10, S::content, {},
         RavaVozuvCategory::important, {"Contains Text"}},
        {"content result matching only a hidden keyword", h + "/Docs/hidden-only.txt", 10, S::content, {},
         RavaVozuvCategory::important, {"Contains Text"}},
    };
    for (const Case& c : cases) {
        kv::ClassifyContext ctx;
        ctx.home = h;
        ctx.keywords = {"passport", "receipt", "cv"};
        ctx.source = c.source;
        ctx.vipExtensions = c.vip;
        // Items go in one at a time, so a wrong result points to a single labelled row.
        const kv::Classification r = kv::classifyResults({item(c.path, c.size)}, ctx);
        if (!c.category) {
            EXPECT_TRUE(r.files.isEmpty()) << c.label;
            continue;
        }
        // The size must be asserted before files[0] is read, since indexing an empty list is not
        // allowed.
        ASSERT_EQ(r.files.size(), 1) << c.label;
        EXPECT_EQ(r.files[0].category, *c.category) << c.label;
        EXPECT_EQ(r.files[0].matchedReasons, c.reasons) << c.label;
    }

    // A keyword in the home folder's own name marks nothing.
    kv::ClassifyContext named;
    // Both keywords stand in the home's own name and neither in the part below it, so the photo
    // must stay a plain image without reasons.
    named.home = h + "/Receipt CV";
    named.keywords = {"receipt", "cv"};
    const kv::Classification photo = kv::classifyResults({item(named.home + "/Pictures/beach.jpg", 10)}, named);
    ASSERT_EQ(photo.files.size(), 1);
    EXPECT_EQ(photo.files[0].category, RavaVozuvCategory::images);
    EXPECT_TRUE(photo.files[0].matchedReasons.isEmpty());

    // Homes may themselves lie under /var or /tmp: the skipped parts count below the home only.
    kv::ClassifyContext var;
    var.home = "/var/home/u";
    EXPECT_EQ(kv::classifyResults({item("/var/home/u/Documents/a.pdf")}, var).files.size(), 1);
    EXPECT_TRUE(kv::classifyResults({item("/var/home/u/tmp/a.pdf")}, var).files.isEmpty());

    kv::ClassifyContext ctx;
    ctx.keywords = {"passport"};
    // The ignore list holds full paths. The listed note vanishes despite its keyword, while the
    // unreadable PDF appears twice: as a result and in the unreadable list.
    ctx.ignoreList = {h + "/Docs/passport-note.txt"};
    const kv::Classification r = kv::classifyResults(
        {item(h + "/Docs/unreadable.pdf"), item(h + "/Docs/passport-note.txt")}, ctx);
    ASSERT_EQ(r.files.size(), 1);
    ASSERT_EQ(r.unreadable.size(), 1);
    EXPECT_EQ(r.unreadable.first().first, h + "/Docs/unreadable.pdf");
}

// A folder found by its name is a result of its own, addressed as a folder
// so the finder's pane shows its summary; it has no text to search.
TEST(ClassifierTest, AFolderFoundByItsNameIsAFolderResult)
{
    kvtest::TempHome home;
    const QString h = home.path();
    home.writeFile("Docs/passport_bundle.txt/scan.png", 4);
    // The name ends in .txt, so isFolder alone tells this item from a text file. The empty
    // unreadable list below shows that no attempt to read it was reported as failed.
    kv::MetadataItem folder = item(h + "/Docs/passport_bundle.txt", 0);
    folder.isFolder = true;
    kv::ClassifyContext ctx;
    ctx.home = h;
    ctx.keywords = {"passport"};
    const kv::Classification r = kv::classifyResults({folder}, ctx);
    ASSERT_EQ(r.files.size(), 1);
    EXPECT_TRUE(r.unreadable.isEmpty());
    EXPECT_EQ(r.files[0].category, RavaVozuvCategory::important);
    EXPECT_EQ(r.files[0].matchedReasons, QSet<QString>{"passport"});
    EXPECT_TRUE(r.files[0].isFolder);
    // The slash at the end marks the address as a folder; the plain file below gets none.
    EXPECT_EQ(r.files[0].url(), QUrl::fromLocalFile(h + "/Docs/passport_bundle.txt/").toString());

    kv::ScatteredFile file;
    file.path = h + "/Docs/a.txt";
    EXPECT_EQ(file.url(), QUrl::fromLocalFile(h + "/Docs/a.txt").toString());
}

// A search's results mostly share a few reason sets; each distinct set is
// held once, so a long result list does not hold a kilobyte-sized set per file.
TEST(ClassifierTest, EqualReasonSetsAreHeldOnce)
{
    const QString h = "/home/u";
    kv::ClassifyContext ctx;
    ctx.home = h;
    ctx.keywords = {"passport", "receipt"};
    const kv::Classification r = kv::classifyResults(
        {item(h + "/Docs/passport 1.txt"), item(h + "/Docs/receipt.txt"), item(h + "/Docs/passport 2.txt"),
         item(h + "/Docs/passport receipt.txt"), item(h + "/Docs/passport 3.txt")},
        ctx);
    ASSERT_EQ(r.files.size(), 5);
    // QSet shares its storage between copies, so equal element addresses prove one held set, where
    // comparing contents would not. Reading through constBegin matters: a non-const begin could
    // detach the set and change the address.
    const auto heldAt = [&](int i) { return &*r.files[i].matchedReasons.constBegin(); };
    EXPECT_EQ(r.files[0].matchedReasons, QSet<QString>{"passport"});
    EXPECT_EQ(heldAt(0), heldAt(2));
    EXPECT_EQ(heldAt(0), heldAt(4));
    EXPECT_NE(heldAt(0), heldAt(1));
    EXPECT_EQ(r.files[3].matchedReasons, (QSet<QString>{"passport", "receipt"}));

    // A shared set changed in one record leaves the others as they were.
    kv::ScatteredFile changed = r.files[0];
    // Inserting detaches this copy from the shared storage first, so the record at index 2 keeps
    // its single reason.
    changed.matchedReasons.insert("Contains Text");
    EXPECT_EQ(r.files[2].matchedReasons, QSet<QString>{"passport"});
}

// The service classifies as a task of the global pool. Where that pool has
// one thread (a machine, or a process, with one core), the task must not
// wait on the pool for help: nothing would ever run it, and the window's
// painting, which queues there too, would freeze. The order is kept.
TEST(ClassifierTest, ClassifyingAsTheGlobalPoolsOnlyTaskFinishes)
{
    const QString h = "/home/u";
    kv::ClassifyContext ctx;
    ctx.home = h;
    ctx.keywords = {"passport"};
    QList<kv::MetadataItem> items;
    // Numbered names make every path distinct, so the comparison at the end notices any two
    // results that changed places.
    for (int i = 0; i < 40; ++i)
        items << item(h + QStringLiteral("/Docs/passport %1.txt").arg(i));
    QThreadPool* const pool = QThreadPool::globalInstance();
    // The global pool belongs to the whole process, so its limit is remembered here and put back
    // once the task is done.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::promise<kv::Classification> promise;
    std::future<kv::Classification> done = promise.get_future();
    // The task borrows the promise, items and context by reference, so this function must not
    // return while it may still run.
    pool->start([&] { promise.set_value(kv::classifyResults(items, ctx)); });
    // A generous bound: the work is a few microseconds; only a deadlock
    // reaches it, and the pool's thread can then never be waited for.
    if (done.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        ADD_FAILURE() << "classifying waited on its own pool";
        // _Exit runs no destructors and need not flush streams, so the failure message has to be
        // pushed out first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    const kv::Classification r = done.get();
    // Restored ahead of the ASSERT below, which would leave the function early and keep later
    // tests on one thread.
    pool->setMaxThreadCount(threads);
    ASSERT_EQ(r.files.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(r.files[i].path, items[i].path);
}

TEST(ClassifierTest, MergingAQuerysFilesIntoTheScansTable)
{
    const auto file = [](const QString& path, RavaVozuvCategory c, const QSet<QString>& reasons) {
        kv::ScatteredFile f;
        f.path = path;
        f.name = path.section('/', -1);
        f.category = c;
        f.matchedReasons = reasons;
        return f;
    };
    // The table carries the records from one merge to the next, so both calls must be given the
    // same one.
    kv::ScanMergeTable table;
    kv::ScatteredFile clip = file("/h/clip.mov", RavaVozuvCategory::movies, {});
    clip.width = 1920;
    kv::ScatteredFile letter = file("/h/letter.txt", RavaVozuvCategory::documents, {"passport"});
    letter.matchSnippets = {{"Passport", "...first..."}};
    letter.matchCount = 1;
    kv::RavaVozuvResults grouped = kv::mergeScanResults(table, {clip, letter});
    EXPECT_EQ(grouped.value(RavaVozuvCategory::movies).size(), 1);
    EXPECT_EQ(grouped.value(RavaVozuvCategory::documents).size(), 1);

    // The second query meets the same paths: one record each, the details united.
    kv::ScatteredFile clipAgain = file("/h/clip.mov", RavaVozuvCategory::movies, {});
    clipAgain.duration = 61;
    kv::ScatteredFile letterAgain = file("/h/letter.txt", RavaVozuvCategory::important, {"Contains Text"});
    letterAgain.matchSnippets = {{"Passport", "...second..."}, {"Visa", "...visa..."}};
    letterAgain.matchCount = 3;
    // The known files come in a different order this time, and new.pdf is last. The letter's
    // category rises from documents to important, so the one document left in the grouping is
    // new.pdf.
    grouped = kv::mergeScanResults(table, {letterAgain, clipAgain, file("/h/new.pdf", RavaVozuvCategory::documents, {})});

    ASSERT_EQ(table.files.size(), 3);
    EXPECT_EQ(table.files[2].path, "/h/new.pdf");  // in the order first found
    EXPECT_EQ(grouped.value(RavaVozuvCategory::movies).size(), 1);
    EXPECT_EQ(grouped.value(RavaVozuvCategory::documents).size(), 1);
    ASSERT_EQ(grouped.value(RavaVozuvCategory::important).size(), 1);
    // Copies: value() hands back a temporary list.
    const kv::ScatteredFile merged = grouped.value(RavaVozuvCategory::important).first();
    EXPECT_EQ(merged.matchedReasons, (QSet<QString>{"passport", "Contains Text"}));
    // For a keyword both queries found, the earlier snippet stays; a keyword new to the record is
    // added.
    EXPECT_EQ(merged.matchSnippets.value("Passport"), "...first...");
    EXPECT_EQ(merged.matchSnippets.value("Visa"), "...visa...");
    // Counts of 1 and 3 give 3, not their sum of 4, so a file met by two queries is not counted
    // twice.
    EXPECT_EQ(merged.matchCount, 3);
    const kv::ScatteredFile movie = grouped.value(RavaVozuvCategory::movies).first();
    // The width was known only to the first query and the duration only to the second; an unset
    // value must not erase a known one.
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.duration, 61);
}

} // namespace
