#include "Services/DiskService.h"
#include "Cleanup/JunkScanner.h"
#include "CleanupFixture.h"
#include "Files/FileWalker.h"
#include "Files/Trash.h"
#include "Platform/PrivateFiles.h"

#include <gtest/gtest.h>

using kv::CleanupCategory;
using kvtest::Found;

namespace {

class JunkScannerTest : public ::testing::Test {
protected:
    kvtest::TempHome home;
    QString caches = kv::Paths::userCaches();
    QString logs = kv::Paths::userLogs();
};

// Children of Caches, Logs and the Trash are offered above 100,000 bytes,
// whole folders summed, with the names each folder excludes.
TEST_F(JunkScannerTest, FolderScanAppliesThresholdExclusionsAndFields)
{
    home.writeFile(".cache/at-limit/a", 60'000);
    home.writeFile(".cache/at-limit/sub/b", 40'000);          // 100,000: not offered
    home.writeFile(".cache/over-limit/a", 60'000);
    home.writeFile(".cache/over-limit/sub/b", 40'001);        // 100,001: offered
    home.writeFile(".cache/CloudKit/big", 500'000);           // ignored cache name
    home.writeFile(".cache/.hidden-cache/big", 200'000);      // hidden entries included here
    home.writeFile(".cache/single.bin", 150'000);
    home.writeFile(".local/state/app/logs/CloudKit/big", 500'000);  // same name, not excluded in Logs
    home.writeFile(".local/state/app/logs/.hidden/big", 500'000);   // hidden entries skipped in Logs
    const QString trashed = home.writeFile("junk/old-project/data.bin", 100'001);
    ASSERT_TRUE(kv::Trash::moveToTrash(QFileInfo(trashed).path()).ok());

    Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.run();

    EXPECT_EQ(found.names(), (QStringList{".hidden-cache", "over-limit", "single.bin", "CloudKit", "old-project"}));
    EXPECT_TRUE(found.errors.isEmpty());

    const kv::CleanableItem* folder = found.byName("over-limit");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->size, 100'001);
    EXPECT_EQ(folder->category, CleanupCategory::cache);
    EXPECT_TRUE(folder->isSelected);
    EXPECT_EQ(folder->fileType.value_or(""), "Directory");
    EXPECT_EQ(folder->itemCount.value_or(-1), 2);
    EXPECT_TRUE(folder->modificationDate.has_value());

    const kv::CleanableItem* file = found.byName("single.bin");
    ASSERT_TRUE(file);
    EXPECT_NE(file->fileType.value_or("Directory"), "Directory");
    EXPECT_FALSE(file->itemCount.has_value());

    EXPECT_EQ(found.byName("CloudKit")->category, CleanupCategory::logs);
    const kv::CleanableItem* inTrash = found.byName("old-project");
    EXPECT_EQ(inTrash->category, CleanupCategory::trash);
    EXPECT_TRUE(kv::Trash::isInTrash(inTrash->path));
}

// A trashed folder of many small files holds far more blocks than bytes:
// the sidebar counts its blocks, and the folder is listed (by its bytes),
// where it used to be left out for its bytes alone.
TEST_F(JunkScannerTest, ATrashedFolderOfManySmallFilesIsListedAsTheSidebarCountsIt)
{
    for (int i = 0; i < 2000; ++i)
        home.writeFile(QString("junk/thumbs/t%1").arg(i), QByteArray("tiny"));
    ASSERT_TRUE(kv::Trash::moveToTrash(home.path() + "/junk/thumbs").ok());
    const QString trashed = kv::Paths::homeTrashFiles() + "/thumbs";
    const qint64 blocks = kv::FileWalker::allocatedSize(trashed);
    ASSERT_LE(kv::FileWalker::logicalSize(trashed), 100'000);
    if (blocks <= 100'000)
        GTEST_SKIP() << "this file system keeps small files in no blocks of their own";

    Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.run();
    const kv::CleanableItem* item = found.byName("thumbs");
    ASSERT_TRUE(item) << found.names().join(", ").toStdString();
    EXPECT_EQ(item->category, CleanupCategory::trash);
    EXPECT_EQ(item->size, kv::FileWalker::logicalSize(trashed));
    EXPECT_GE(kv::Trash::size(), blocks);
}

// Old Downloads: regular files over 1,000,000 bytes last modified more than
// 90 days before the scan, except the 25 protected extensions.
TEST_F(JunkScannerTest, OldDownloadsRules)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString dl = kv::Paths::downloads();
    auto file = [&](const QString& name, qint64 size, qint64 ageSeconds) {
        const QString p = kvtest::sparseFile(dl + "/" + name, size);
        QFile f(p);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    };
    const qint64 day = 86'400, cutoff = 7'776'000;
    struct Case { QString name; qint64 size; qint64 age; bool offered; };
    const QList<Case> cases = {
        {"old.bin", 5'000'000, 91 * day, true},
        {"recent.bin", 5'000'000, 89 * day, false},
        {"at-cutoff.bin", 5'000'000, cutoff, false},
        {"past-cutoff.bin", 5'000'000, cutoff + 1, true},
        {"report.PDF", 5'000'000, 200 * day, false},
        {"small.bin", 900'000, 200 * day, false},
        {"exactly-limit.bin", 1'000'000, 200 * day, false},
        {"over-limit.bin", 1'000'001, 200 * day, true},
        {"movie.mkv", 5'000'000, 200 * day, true},
        {"noextension", 5'000'000, 200 * day, true},
    };
    for (const Case& c : cases)
        file(c.name, c.size, c.age);
    for (const QString& ext : kv::protectedDownloadExtensions())
        file("protected." + ext.toUpper(), 5'000'000, 200 * day);
    QDir().mkpath(dl + "/old-folder");
    kvtest::sparseFile(dl + "/old-folder/inner.bin", 50'000'000);
    kvtest::setAge(dl + "/old-folder", 400);

    Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.scanOldDownloads(now);

    ASSERT_EQ(kv::protectedDownloadExtensions().size(), 25);
    for (const Case& c : cases)
        EXPECT_EQ(found.byName(c.name) != nullptr, c.offered) << c.name.toStdString();
    EXPECT_EQ(found.items.size(), 5);
    const kv::CleanableItem* old = found.byName("old.bin");
    EXPECT_EQ(old->category, CleanupCategory::downloads);
    EXPECT_FALSE(old->isSelected);
    EXPECT_EQ(old->size, 5'000'000);
    EXPECT_FALSE(old->itemCount.has_value());
}

// A folder that cannot be listed reports the access-denied text and the
// scan goes on with the next location.
TEST_F(JunkScannerTest, UnlistableFolderReportsAccessDeniedAndScanContinues)
{
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    l.logs = home.writeFile("Logs", QByteArray("not a folder"));
    home.writeFile(".cache/app/data", 200'000);

    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.run();
    EXPECT_EQ(found.errors, QStringList{"Access denied: Logs. checks permissions."});
    EXPECT_TRUE(found.byName("app"));

    // The Trash is named after the folder holding files/ and info/.
    Found trash;
    l.trashFolders = {home.writeFile(".local/share/Trash/files", QByteArray("x"))};
    l.logs.clear();
    auto again = kvtest::scannerInto(trash, l);
    again.run();
    EXPECT_EQ(trash.errors, QStringList{"Access denied: Trash. checks permissions."});
}

// The fixed folders: each offered whole above its own threshold.
TEST_F(JunkScannerTest, WholeFolderSourcesAndThresholds)
{
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    const QString apps = l.applications;
    home.writeFile(".npm/_cacache/index-v5/x", 1);
    home.writeFile(".cache/google-chrome/Default/data", 50'001);
    home.writeFile(".cache/chromium/Default/data", 50'000);
    home.writeFile(".cache/vivaldi/data", 70'000);
    kvtest::sparseFile(apps + "/Install macOS Sonoma.app/Contents/x", 10);
    kvtest::sparseFile(apps + "/install macOS Old.app/Contents/x", 10);
    kvtest::sparseFile(apps + "/Install macOS Loud.APP/Contents/x", 10);
    kvtest::sparseFile(l.failedInstall.path + "/a.deb", 100'000'000);
    kvtest::sparseFile(l.deviceBackups + "/dev1/a", 1'000'000'001);

    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.scanXcodeCache();
    scanner.scanBrowserCaches();
    scanner.scanMacOSInstallerJunk();

    EXPECT_EQ(found.names(), (QStringList{"npm Cache", "Google Chrome Cache", "Vivaldi Cache",
                                          "Install macOS Sonoma.app", "Local Mobile Backups"}));
    struct Expect { QString name; CleanupCategory category; bool selected; QString type; bool counted; };
    const QList<Expect> expected = {
        {"npm Cache", CleanupCategory::npmCache, true, "Directory", true},
        {"Google Chrome Cache", CleanupCategory::browserCache, true, "Browser Cache", true},
        {"Install macOS Sonoma.app", CleanupCategory::systemJunk, false, "macOS Installer", false},
        {"Local Mobile Backups", CleanupCategory::systemJunk, false, "Local Device Backups", true},
    };
    for (const Expect& e : expected) {
        const kv::CleanableItem* i = found.byName(e.name);
        ASSERT_TRUE(i) << e.name.toStdString();
        EXPECT_EQ(i->category, e.category) << e.name.toStdString();
        EXPECT_EQ(i->isSelected, e.selected) << e.name.toStdString();
        EXPECT_EQ(i->fileType.value_or(""), e.type) << e.name.toStdString();
        EXPECT_EQ(i->itemCount.has_value(), e.counted) << e.name.toStdString();
    }

    // The update cache needs more than 10,000,000 bytes besides the partial
    // downloads it holds; the partial downloads more than 100,000,000.
    kvtest::sparseFile(l.updateCaches.at(0).path + "/a.deb", 10'000'000);
    Found atLimit;
    auto third = kvtest::scannerInto(atLimit, l);
    third.scanMacOSInstallerJunk();
    EXPECT_FALSE(atLimit.byName("Software Update Cache"));
    EXPECT_FALSE(atLimit.byName("Failed Install Files"));

    kvtest::sparseFile(l.updateCaches.at(0).path + "/b.deb", 1);
    kvtest::sparseFile(l.failedInstall.path + "/b.deb", 1);
    Found more;
    auto second = kvtest::scannerInto(more, l);
    second.scanMacOSInstallerJunk();
    const kv::CleanableItem* update = more.byName("Software Update Cache");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->size, 10'000'001);
    EXPECT_EQ(update->itemCount.value_or(-1), 2);
    const kv::CleanableItem* failed = more.byName("Failed Install Files");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->size, 100'000'001);
    EXPECT_EQ(failed->fileType.value_or(""), "Install Residue");
    EXPECT_FALSE(failed->modificationDate.has_value());
}

// Every kind of junk a Linux home collects is found, by the source that
// names it and with its category's selection; nothing beside those folders
// is offered, however large.
TEST_F(JunkScannerTest, LinuxHomeWithEveryKindPlanted)
{
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    struct Planted { QString file; qint64 size; QString name; CleanupCategory category; };
    const QList<Planted> planted = {
        {".cache/thumbnails/large/a.png", 300'000, "thumbnails", CleanupCategory::cache},
        {".var/app/org.example.Editor/cache/fontconfig/x", 40'000'000, "org.example.Editor", CleanupCategory::cache},
        {".local/state/app/logs/run.txt", 200'000, "run.txt", CleanupCategory::logs},
        {".xsession-errors", 200'001, ".xsession-errors", CleanupCategory::logs},
        {".npm/_cacache/content-v2/sha512/ab", 25'000'000, "npm Cache", CleanupCategory::npmCache},
        {".cargo/registry/cache/index.crates.io-6f17d22bba15001f/serde-1.0.crate", 2'000'000,
         "Cargo Registry Cache", CleanupCategory::cargoCache},
        {".cargo/registry/src/index.crates.io-6f17d22bba15001f/serde-1.0/src/lib.rs", 400'000,
         "Cargo Registry Sources", CleanupCategory::cargoCache},
        {".cargo/registry/index/index.crates.io-6f17d22bba15001f/.cache/se/rd/serde", 300'000,
         "Cargo Registry Index", CleanupCategory::cargoCache},
        {".gradle/caches/modules-2/files-2.1/x.jar", 3'000'000, "Gradle Caches", CleanupCategory::gradleCache},
        {".gradle/wrapper/dists/gradle-8.5-bin/5t9huq95ubn472n8rpzujfbqh/gradle-8.5-bin.zip", 120'000'000,
         "Gradle Wrapper Distributions", CleanupCategory::gradleCache},
        {".cache/go-build/ab/abcdef-d", 500'000, "Go Build Cache", CleanupCategory::goCache},
        {"go/pkg/mod/cache/download/golang.org/x/text/@v/v0.14.0.zip", 9'000'000, "Go Module Cache",
         CleanupCategory::goCache},
        {".cache/Homebrew/downloads/pkg.tar.gz", 1'000'000, "Homebrew Cache", CleanupCategory::brewCache},
        {".cache/pip/http-v2/a/b", 700'000, "pip Cache", CleanupCategory::pipCache},
        {".local/share/recently-used.xbel", 3'000'000, "Recently Used Files List", CleanupCategory::systemJunk},
        {".cache/mozilla/firefox/x.default/cache2/entries/1", 900'000, "Firefox Cache", CleanupCategory::browserCache},
        {"var/cache/apt/archives/libfoo_1.0_amd64.deb", 1'500'000'000, "Software Update Cache",
         CleanupCategory::systemJunk},
        {"var/cache/apt/archives/partial/libbar_2.0_amd64.deb", 150'000'000, "Failed Install Files",
         CleanupCategory::systemJunk},
    };
    for (const Planted& p : planted)
        kvtest::sparseFile(home.path() + "/" + p.file, p.size);
    const QString trashed = home.writeFile("junk/old-build/out.bin", 200'000);
    ASSERT_TRUE(kv::Trash::moveToTrash(QFileInfo(trashed).path()).ok());
    const QString download = kvtest::sparseFile(kv::Paths::downloads() + "/debian.img", 4'000'000);
    kvtest::setAge(download, 200);
    // Beside the listed folders: the tools' own settings, sources and data.
    for (const QString& decoy : {".var/app/org.example.Editor/data/library.db", ".var/app/org.example.Editor/config/x",
                                 ".npm/_logs/debug.log.old", ".cargo/bin/cargo-tool", ".cargo/config.toml",
                                 ".gradle/gradle.properties", "go/pkg/mod/golang.org/x/text@v0.14.0/doc.go",
                                 "go/src/project/main.go", "var/cache/apt/pkgcache.bin", "Documents/thesis.odt",
                                 ".local/share/app/data.db", ".config/app/settings.ini"})
        kvtest::sparseFile(home.path() + "/" + decoy, 90'000'000);
    // A Flatpak application folder that is a link is not followed.
    kvtest::sparseFile(home.path() + "/elsewhere/cache/big", 90'000'000);
    QFile::link(home.path() + "/elsewhere", l.flatpakApps + "/org.example.Linked");

    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.run();

    QStringList expected{"old-build", "debian.img"};
    for (const Planted& p : planted)
        expected << p.name;
    QStringList names = found.names();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    for (const Planted& p : planted) {
        const kv::CleanableItem* i = found.byName(p.name);
        if (!i)
            continue;
        EXPECT_EQ(i->category, p.category) << p.name.toStdString();
        EXPECT_EQ(i->isSelected, kv::initiallySelected(p.category)) << p.name.toStdString();
        EXPECT_EQ(i->size, p.size) << p.name.toStdString();
    }
    EXPECT_EQ(found.byName("org.example.Editor")->path, l.flatpakApps + "/org.example.Editor/cache");
    EXPECT_EQ(found.byName("old-build")->category, CleanupCategory::trash);
    EXPECT_EQ(found.byName("debian.img")->category, CleanupCategory::downloads);
    EXPECT_TRUE(found.errors.isEmpty());
}

// A folder listed by one source is never listed again by another, and no
// item lies inside another: the total counts every byte once.
TEST_F(JunkScannerTest, NoItemListedTwiceOrInsideAnother)
{
    home.writeFile(".cache/Homebrew/downloads/pkg.tar.gz", 300'000);
    home.writeFile(".cache/google-chrome/Default/Cache/Cache_Data/f_000001", 400'000);
    home.writeFile(".cache/mozilla/firefox/abc.default/cache2/entries/1", 200'000);
    home.writeFile(".cache/fontconfig/cache-1", 150'000);
    home.writeFile(".cache/BraveSoftware/Other/blob", 150'000);  // no browser cache inside

    Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.run();

    // "mozilla" only holds Firefox's cache, so it is listed under the browser's label.
    EXPECT_EQ(found.names(),
              (QStringList{"BraveSoftware", "fontconfig", "Homebrew Cache", "Google Chrome Cache", "Firefox Cache"}));
    EXPECT_EQ(found.byName("Homebrew Cache")->category, CleanupCategory::brewCache);
    EXPECT_EQ(found.byName("Google Chrome Cache")->category, CleanupCategory::browserCache);
    qint64 total = 0;
    for (const auto& i : found.items)
        total += i.size;
    EXPECT_EQ(total, kv::FileWalker::logicalSize(kv::Paths::userCaches()));
}

// The logs location also holds applications' state and histories: only log
// data below it is offered, each candidate by the folder scan's rule.
TEST_F(JunkScannerTest, LogsOfferOnlyLogDataBelowTheStateFolder)
{
    struct Case { QString file; qint64 size; QString offeredAs; };
    const QList<Case> cases = {
        {"app/logs/2026-11-01.txt", 200'000, "2026-11-01.txt"},  // entry of a logs folder
        {"app/logs/small.txt", 100'000, ""},                     // at the threshold
        {"tool/log/run-7/out", 150'000, "run-7"},                // folder inside a log folder, summed
        {"nvim/log", 300'000, "log"},                            // a file named log
        {"app/session.log", 120'000, "session.log"},
        {"deep/a/b/c/d/trace.log", 110'000, "trace.log"},
        {"crash.log/dump", 400'000, "crash.log"},                // a folder named *.log, whole
        {"app/history.sqlite", 5'000'000, ""},                   // state, not logs
        {"app/logs.bak/old", 500'000, ""},
        {"app/catalog/data", 500'000, ""},
        {"app/Logs/x", 500'000, ""},                             // names compare exactly
        {"app/logs/.secret", 500'000, ""},                       // hidden
        {".hidden-app/logs/x.log", 500'000, ""},
        {"tool2/logs/a.txt", 60'000, ""},                        // each small, together enough:
        {"tool2/logs/b.txt", 60'000, ""},                        // the folder as one item
        {"tool3/log/x.txt", 50'000, ""},                         // together not enough
        {"tool3/log/y.txt", 50'000, ""},
    };
    for (const Case& c : cases)
        kvtest::sparseFile(logs + "/" + c.file, c.size);
    // A link named like a log folder is never followed out of the state folder.
    kvtest::sparseFile(home.path() + "/Documents/thesis.odt", 9'000'000);
    QFile::link(home.path() + "/Documents", logs + "/app2/logs");

    kv::JunkLocations l = kvtest::fixtureLocations(home);
    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.run();

    QStringList expected{"tool2/logs"};
    for (const Case& c : cases)
        if (!c.offeredAs.isEmpty())
            expected << c.offeredAs;
    QStringList names = found.names();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    for (const auto& i : found.items) {
        EXPECT_EQ(i.category, CleanupCategory::logs);
        EXPECT_TRUE(i.isSelected);
    }
    EXPECT_EQ(found.byName("run-7")->size, 150'000);
    const kv::CleanableItem* whole = found.byName("tool2/logs");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->path, logs + "/tool2/logs");
    EXPECT_EQ(whole->size, 120'000);
    EXPECT_EQ(whole->itemCount.value_or(-1), 2);
    EXPECT_TRUE(found.errors.isEmpty());
}

// xdg-user-dirs points a removed user folder at the home folder itself: the
// scan then must not offer the home folder's own files as downloads or caches.
TEST_F(JunkScannerTest, LocationsSetToTheHomeFolderAreNotScanned)
{
    home.writeFile(".config/user-dirs.dirs", QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/\"\n"));
    const QString thesis = kvtest::sparseFile(home.path() + "/thesis-draft.odt", 5'000'000);
    kvtest::setAge(thesis, 400);
    kvtest::sparseFile(home.path() + "/Projects/big.bin", 500'000);
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());

    kv::JunkLocations l = kvtest::fixtureLocations(home);
    EXPECT_TRUE(l.downloads.isEmpty());
    EXPECT_TRUE(l.caches.isEmpty());
    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.run();
    EXPECT_TRUE(found.items.isEmpty()) << found.names().join(", ").toStdString();
}

// The application's own cache (and data and settings) is never offered, as
// the XDG variables place it when the scan starts.
TEST_F(JunkScannerTest, TheApplicationsOwnFoldersAreLeftOut)
{
    for (const QString cacheRoot : {QString(".cache"), QString("elsewhere/cache")}) {
        SCOPED_TRACE(cacheRoot.toStdString());
        kvtest::TempHome fresh;
        if (cacheRoot != ".cache")
            qputenv("XDG_CACHE_HOME", (fresh.path() + "/" + cacheRoot).toUtf8());
        fresh.writeFile(cacheRoot + "/Kestrelvault/listings/big.bin", 500'000);
        fresh.writeFile(cacheRoot + "/other-app/big.bin", 500'000);
        // Trashed from the Kestrelvault folder of a dropped cache: a Trash item, not ours.
        const QString old = fresh.writeFile("old/Kestrelvault/x.bin", 200'000);
        ASSERT_TRUE(kv::Trash::moveToTrash(QFileInfo(old).path()).ok());

        Found found;
        auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(fresh));
        scanner.run();
        EXPECT_EQ(found.names(), (QStringList{"other-app", "Kestrelvault"})) << found.names().join(", ").toStdString();
        for (const kv::CleanableItem& i : found.items)
            for (const QString& own : kv::PrivateFiles::ownFolders())
                EXPECT_FALSE(kv::Paths::isSameOrInside(i.path, own) || kv::Paths::isSameOrInside(own, i.path))
                    << i.path.toStdString();
    }
}

TEST_F(JunkScannerTest, MissingLocationsAreSkippedSilently)
{
    Found found;
    auto scanner = kvtest::scannerInto(found, kvtest::fixtureLocations(home));
    scanner.run();
    EXPECT_TRUE(found.items.isEmpty());
    EXPECT_TRUE(found.errors.isEmpty());
}

TEST(PathExtension, MatchesFileNameRules)
{
    const QList<QPair<QString, QString>> cases = {
        {"a.tar.gz", "gz"}, {"Movie.MOV", "MOV"}, {".bashrc", ""}, {"noext", ""}, {"trailing.", ""},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(kv::pathExtension(name), ext) << name.toStdString();
}

} // namespace
