/*
 * Checks how a persona's manifest is found, filtered and turned into a demo profile, and what is
 * printed and logged on the way. A copy under the user's data folder is tried first, then the one
 * in the Qt resources; a copy that fails to decode is reported and passed over. Each test sets up
 * a temporary home before it asks the shared loader for anything, because that one loader serves
 * every test and has to find the files of the current home. Output is captured from before the
 * load, and dates are checked against clock readings taken around it.
 */
#include "Demo/DemoAssetLoader.h"
#include "Platform/DebugLogger.h"
#include "DemoTestSupport.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QJsonArray>
#include <functional>

using namespace kv;

namespace {

// The folder that the persona "logicCreator" resolves to; the user's copy and the shipped one both
// use this name.
const QString logicFolder = QStringLiteral("logic_creator_mini_m4_256gb_94full");
// QFile-style resource path, as the loader prints it; the profile's base URL names the same place
// in the form qrc:/.
const QString bundlePath = QStringLiteral(":/DemoAssets/logic_creator_mini_m4_256gb_94full/manifest.json");

// Puts a manifest where the loader looks for the user's copy, and returns its path so that tests
// can find it in the printed messages.
QString userManifest(const kvtest::TempHome& home, const QString& folder, const QByteArray& content)
{
    return home.writeFile(".local/share/Kestrelvault/DemoAssets/" + folder + "/manifest.json", content);
}

// Each printed line ends in a newline, so a plain split would add an empty last entry and upset
// the line counts.
QStringList lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

TEST(DemoAssetLoader, UnknownPersonaTouchesNothing)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    demotest::StdoutCapture out;
    EXPECT_FALSE(DemoAssetLoader::shared().loadDemoProfile("").has_value());
    EXPECT_EQ(out.take(), "⚠️ DemoAssetLoader: Unknown persona ID ''\n");
    // An unknown persona is turned down before anything is logged: no log file has appeared,
    // although Desktop was created as in the other tests that look at the log.
    EXPECT_FALSE(QFileInfo::exists(DebugLogger::logPath()));
}

TEST(DemoAssetLoader, NoCopyAnywhere)
{
    kvtest::TempHome home;
    demotest::StdoutCapture out;
    // The persona itself is known here, so the message differs from the one for an unknown ID:
    // both places were searched and neither holds a manifest.
    EXPECT_FALSE(DemoAssetLoader::shared().loadDemoProfile("gamer").has_value());
    EXPECT_EQ(out.take(), "⚠️ DemoAssetLoader: Could not find manifest.json for gamer in AppSupport or Bundle\n");
}

// The shipped copy: samples dropped, every field converted.
TEST(DemoAssetLoader, BundleCopyConvertsToProfile)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    demotest::StdoutCapture out;
    // The loader reads the clock itself, so exact dates can't be expected. With an age of 3 days,
    // the file's date must lie between before and after, both moved back 3 days.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const std::optional<DemoProfile> p = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
    const QDateTime after = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(lines(out.take()), (QStringList{"✅ DemoAssetLoader: Loaded from Bundle: " + bundlePath,
                                              "✅ DemoAssetLoader: Filtered manifest - 4 items loaded (samples excluded)"}));

    EXPECT_EQ(p->internalDrive.name, "Bundle HD");
    // Sizes are in bytes and go past what 32 bits can hold (about 4.29 billion), so they need a
    // 64-bit type all the way through.
    EXPECT_EQ(p->internalDrive.usedSpace, 230'500'000'000);
    EXPECT_EQ(p->internalDrive.icon, "internal");
    ASSERT_EQ(p->externalDrives.size(), 1);
    EXPECT_EQ(p->externalDrives[0].icon, "external");
    EXPECT_EQ(p->externalDrives[0].totalSpace, 1'000'000'000'000);

    ASSERT_EQ(p->rootFileSystem.size(), 2);
    const DemoFile& sessions = p->rootFileSystem[0];
    EXPECT_EQ(sessions.name, "Sessions");
    EXPECT_EQ(sessions.category, DemoFileCategory::audio);
    EXPECT_TRUE(sessions.isFolder);
    EXPECT_EQ(sessions.thumbnail, "Thumbs/sessions.jpg");
    EXPECT_GE(sessions.dateModified, before.addDays(-3));
    EXPECT_LE(sessions.dateModified, after.addDays(-3));
    EXPECT_EQ(p->rootFileSystem[1].size, 820'500'000);
    EXPECT_EQ(p->baseURL, QUrl("qrc:/DemoAssets/" + logicFolder));
    // The base URL has no trailing slash, so ordinary relative URL resolution would replace the
    // folder name with "Thumbs". The folder has to stay, with the asset path appended after it.
    EXPECT_EQ(p->resolveAssetPath("Thumbs/sessions.jpg"), QUrl("qrc:/DemoAssets/" + logicFolder + "/Thumbs/sessions.jpg"));

    ASSERT_EQ(p->cleanupCandidates.size(), 1);
    EXPECT_EQ(p->cleanupCandidates[0].category, DemoFileCategory::other);
    EXPECT_TRUE(p->cleanupCandidates[0].isFolder);
    ASSERT_EQ(p->activeTetherfolds.size(), 1);
    EXPECT_EQ(p->activeTetherfolds[0].size, 8'200'000'000);
    // The link date is set at load time, so it can't be earlier than the reading taken before the
    // call.
    EXPECT_GE(p->activeTetherfolds[0].dateLinked, before);
    ASSERT_EQ(p->installedApps.size(), 1);
    EXPECT_EQ(p->installedApps[0].iconName, "final_cut_pro");
    EXPECT_EQ(p->installedApps[0].size, 4'500'000'000);
    ASSERT_EQ(p->farsiftItems.size(), 1);
    EXPECT_EQ(p->farsiftItems[0].size, 240'000);
    EXPECT_TRUE(p->duplications.isEmpty());
    EXPECT_EQ(p->networkStats.packetLoss, 0);

    const QString log = QString::fromUtf8(demotest::readAll(DebugLogger::logPath()));
    // The start of the file is logged as raw text, with the manifest's own line break and
    // indentation.
    EXPECT_TRUE(log.contains("] Loader: File content start: {\n  \"persona\""));
    EXPECT_TRUE(log.contains("] AssetLoader: farsiftItems BEFORE filter: 1\n"));
    EXPECT_TRUE(log.contains("] AssetLoader: farsiftItems AFTER filter: 1\n"));
    EXPECT_TRUE(log.contains("] Loader: Found thumb for 'Sessions': Thumbs/sessions.jpg\n"));
}

TEST(DemoAssetLoader, UserCopyComesFirst)
{
    kvtest::TempHome home;
    QJsonObject m = demotest::minimalManifest();
    m["files"] = QJsonDocument::fromJson(
                     R"([{"name": "Mine", "path": "/m", "category": "x", "isFolder": false, "daysOld": -2}])")
                     .array();
    const QString path = userManifest(home, logicFolder, demotest::toJson(m));
    demotest::StdoutCapture out;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto p = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
    const QDateTime after = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(p.has_value());
    // Only the beginning is compared, because further output follows the line that names the
    // source.
    EXPECT_TRUE(out.take().startsWith("✅ DemoAssetLoader: Loaded from App Support: " + path + "\n"));
    EXPECT_EQ(p->rootFileSystem[0].name, "Mine");
    // A negative age lies in the future.
    EXPECT_GE(p->rootFileSystem[0].dateModified, before.addDays(2));
    EXPECT_LE(p->rootFileSystem[0].dateModified, after.addDays(2));
    // Assets are looked up beside the manifest that was actually used, so a user copy gives a file
    // URL to its own folder instead of a qrc one.
    EXPECT_EQ(p->baseURL, QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// A broken user copy does not end the search: it is reported and the shipped
// copy is next.
TEST(DemoAssetLoader, UnreadableUserCopyFallsBackToBundle)
{
    // The app entry has a name and nothing else; the decode error is expected to name the missing
    // key.
    QJsonObject malformed = demotest::minimalManifest();
    malformed["installedApps"] = QJsonDocument::fromJson(R"([{"name": "NoDays"}])").array();
    // Each case builds its broken copy through a function, because the home it goes into exists
    // only once the loop reaches that case. The function returns the path expected in the error
    // line, and reason is a fragment looked for in that same line.
    struct Case {
        const char* what;
        std::function<QString(const kvtest::TempHome&)> make;
        const char* reason;
    };
    const QList<Case> cases = {
        {"an entry lacks a key", [&](const kvtest::TempHome& h) { return userManifest(h, logicFolder, demotest::toJson(malformed)); },
         "daysUnused"},
        {"a folder in the manifest's place",
         [](const kvtest::TempHome& h) {
             // A directory named manifest.json exists at the right path but can't be read as a
             // file.
             return h.mkdir(".local/share/Kestrelvault/DemoAssets/" + logicFolder + "/manifest.json");
         },
         ""},
        {"a sound manifest too long to read whole",
         [](const kvtest::TempHome& h) {
             // JSON allows trailing whitespace, so the padding leaves the manifest valid. The
             // spaces alone fill the limit and the manifest's own bytes push it over, which makes
             // size the only reason for refusal.
             return userManifest(h, logicFolder,
                                 demotest::toJson(demotest::minimalManifest()) +
                                     QByteArray(int(DemoAssetLoader::maxManifestBytes), ' '));
         },
         "The file is too large (16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case keeps one case's broken copy and log out of the next.
        kvtest::TempHome home;
        home.mkdir("Desktop");
        const QString path = c.make(home);
        demotest::StdoutCapture out;
        const auto p = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
        ASSERT_TRUE(p.has_value());
        const QStringList printed = lines(out.take());
        // Three lines: the failed user copy, the shipped copy taken instead, and the filter
        // summary. The count must hold before the entries are indexed.
        ASSERT_EQ(printed.size(), 3);
        EXPECT_TRUE(printed[0].startsWith("❌ DemoAssetLoader: Failed to decode manifest at " + path + " - "));
        EXPECT_TRUE(printed[0].contains(c.reason));
        EXPECT_EQ(printed[1], "✅ DemoAssetLoader: Loaded from Bundle: " + bundlePath);
        EXPECT_EQ(p->baseURL, QUrl("qrc:/DemoAssets/" + logicFolder));
        EXPECT_TRUE(QString::fromUtf8(demotest::readAll(DebugLogger::logPath())).contains("] ERROR: Failed to decode manifest: "));
    }
}

// The log shows the file's first 200 characters; an emoji counts as one and
// is never cut in half.
TEST(DemoAssetLoader, LogsTheFirstCharactersWhole)
{
    kvtest::TempHome home;
    home.mkdir("Desktop");
    QString icon;
    // This emoji lies outside the Basic Multilingual Plane and takes two UTF-16 units, so 100 of
    // them make a QString of size 200.
    for (int i = 0; i < 100; ++i)
        icon += QStringLiteral("🎵");
    const QString start = QStringLiteral(R"({"persona": {"icon": ")");
    QJsonObject rest = demotest::minimalManifest();
    QJsonObject persona = rest.take("persona").toObject();
    persona.remove("icon");
    // The text is joined by hand because QJsonObject sorts its keys, while the icon has to come
    // first to fall within the logged part. Each mid(1) drops an opening brace, so the remaining
    // members carry on inside the object already begun.
    QString text = start + icon + QStringLiteral("\", ") +
                   QString::fromUtf8(QJsonDocument(persona).toJson(QJsonDocument::Compact)).mid(1) + QStringLiteral(", ") +
                   QString::fromUtf8(demotest::toJson(rest)).mid(1);
    userManifest(home, logicFolder, text.toUtf8());
    // Reading the manifest is enough to write this log entry; no profile has to be built.
    ASSERT_TRUE(DemoAssetLoader::shared().loadManifest("logicCreator").has_value());
    const QString log = QString::fromUtf8(demotest::readAll(DebugLogger::logPath()));
    // start is 22 characters and the icons count as 100, which leaves 200 - 22 - 100 = 78
    // characters to take after them. The offset counts UTF-16 units instead, so it skips 22 + 200
    // = 222.
    const QString expected = start + icon + text.mid(start.size() + icon.size(), 200 - start.size() - 100);
    EXPECT_TRUE(log.contains("] Loader: File content start: " + expected + "\n")) << log.toStdString();
}

TEST(DemoAssetLoader, OnlyReferenceRowsGiveEmptyLists)
{
    kvtest::TempHome home;
    QJsonObject m = demotest::minimalManifest();
    m["files"] = QJsonDocument::fromJson(
        R"([{"sample": true, "name": "S", "path": "/s", "category": "x", "isFolder": true}])").array();
    m["tetherfolds"] = QJsonDocument::fromJson(
        R"([{"sample": true, "name": "L", "originPath": "/a", "targetPath": "/b", "sizeGB": 1}])").array();
    // This row carries no sample mark, yet it is expected neither in the profile nor in the item
    // count.
    m["duplicates"] = QJsonDocument::fromJson(R"([{"filename": "f", "sizePerFileMB": 1, "count": 2}])").array();
    // No shipped copy is found for this persona, so the profile can only come from the manifest
    // written here.
    userManifest(home, "gamer_imac_intel_512gb_77full", demotest::toJson(m));
    demotest::StdoutCapture out;
    const auto p = DemoAssetLoader::shared().loadDemoProfile("gamer");
    // A manifest left with no rows after filtering is still a successful load; only the lists are
    // empty.
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(out.take().endsWith("✅ DemoAssetLoader: Filtered manifest - 0 items loaded (samples excluded)\n"));
    EXPECT_TRUE(p->rootFileSystem.isEmpty());
    EXPECT_TRUE(p->activeTetherfolds.isEmpty());
    EXPECT_TRUE(p->duplications.isEmpty());
}

TEST(DemoAssetLoader, TwoLoadsShareSizesButNotIdentifiers)
{
    kvtest::TempHome home;
    const auto a = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
    const auto b = DemoAssetLoader::shared().loadDemoProfile("logicCreator");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rootFileSystem[0].size, b->rootFileSystem[0].size);
    // Identifiers are made anew on each load, so an id kept from one profile can't be used to find
    // the same file in another.
    EXPECT_NE(a->rootFileSystem[0].id, b->rootFileSystem[0].id);
    // Each load subtracts the same age from its own clock reading. Equality is allowed because
    // both loads may fall within one millisecond.
    EXPECT_LE(a->rootFileSystem[0].dateModified, b->rootFileSystem[0].dateModified);
}

} // namespace
