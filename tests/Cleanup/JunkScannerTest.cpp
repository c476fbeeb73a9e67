#include "Services/DiskService.h"
#include "Cleanup/JunkScanner.h"
#include "CleanupFixture.h"
#include "Platform/FileWalker.h"
#include "Platform/Trash.h"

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
    home.writeFile("Library/Developer/Xcode/DerivedData/App-abc/x", 1);
    home.writeFile(".cache/google-chrome/Default/data", 50'001);
    home.writeFile(".cache/chromium/Default/data", 50'000);
    home.writeFile(".cache/vivaldi/data", 70'000);
    kvtest::sparseFile(apps + "/Install macOS Sonoma.app/Contents/x", 10);
    kvtest::sparseFile(apps + "/install macOS Old.app/Contents/x", 10);
    kvtest::sparseFile(apps + "/Install macOS Loud.APP/Contents/x", 10);
    kvtest::sparseFile(l.failedInstall.path + "/a", 100'000'000);
    kvtest::sparseFile(l.deviceBackups + "/dev1/a", 1'000'000'001);

    Found found;
    auto scanner = kvtest::scannerInto(found, l);
    scanner.scanXcodeCache();
    scanner.scanBrowserCaches();
    scanner.scanMacOSInstallerJunk();

    EXPECT_EQ(found.names(), (QStringList{"DerivedData", "Google Chrome Cache", "Vivaldi Cache",
                                          "Install macOS Sonoma.app", "Local Mobile Backups"}));
    struct Expect { QString name; CleanupCategory category; bool selected; QString type; bool counted; };
    const QList<Expect> expected = {
        {"DerivedData", CleanupCategory::xcodeCache, true, "Directory", true},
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

    // Update caches need more than 10,000,000 bytes; failed installs more than 100,000,000.
    kvtest::sparseFile(l.updateCaches.at(0).path + "/a", 10'000'001);
    kvtest::sparseFile(l.updateCaches.at(1).path + "/a", 10'000'000);
    kvtest::sparseFile(l.failedInstall.path + "/b", 1);
    Found more;
    auto second = kvtest::scannerInto(more, l);
    second.scanMacOSInstallerJunk();
    EXPECT_TRUE(more.byName("Software Update Cache"));
    EXPECT_FALSE(more.byName("App Store Cache"));
    const kv::CleanableItem* failed = more.byName("Failed macOS Install Files");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->fileType.value_or(""), "Install Residue");
    EXPECT_FALSE(failed->modificationDate.has_value());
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

    QStringList expected;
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
