#include "Services/DiskService.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"
#include "Files/Trash.h"
#include "Platform/Volumes.h"
#include "support/LoopDrive.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct MarketingFlag {
    MarketingFlag() { kv::DemoBadge::setMarketingMode(true); }
    ~MarketingFlag() { kv::DemoBadge::setMarketingMode(false); }
};

kv::DemoFile entry(const QString& path, qint64 size)
{
    kv::DemoFile f;
    f.path = path;
    f.size = size;
    return f;
}

TEST(DiskService, PublishesNothingUntilAsked)
{
    kv::DiskService s;
    EXPECT_FALSE(s.hasDiskInfo());
    EXPECT_FALSE(s.isLoading());
}

TEST(DiskService, DemoFiguresComeFromTheProfileAtOnce)
{
    const kv::DemoProfile saved = kv::DemoDataService::shared().profile();
    kv::DemoProfile p = saved;
    p.internalDrive.totalSpace = 1000;
    p.internalDrive.usedSpace = 400;
    p.rootFileSystem = {entry("/Users/demo/.Trash", 5), entry("/Users/demo/Library/Caches", 7),
                        entry("/Users/demo/.trash", 11)};
    kv::DemoDataService::shared().setProfile(p);
    MarketingFlag demo;

    kv::DiskService s;
    s.fetchDiskInfo();
    ASSERT_TRUE(s.hasDiskInfo());   // no waiting in demo mode
    EXPECT_FALSE(s.isLoading());
    const kv::DiskInfo info = *s.diskInfo();
    EXPECT_EQ(info.totalSpace, 1000);
    EXPECT_EQ(info.usedSpace, 400);
    EXPECT_EQ(info.freeSpace, 600);
    EXPECT_EQ(info.trashSize, 5);   // the lower-case .trash counts for neither
    EXPECT_EQ(info.cacheSize, 7);
    kv::DemoDataService::shared().setProfile(saved);
}

TEST(DiskService, RealMeasurementOfAFixtureHome)
{
    kvtest::TempHome home;
    home.writeFile(".local/share/Trash/files/old.bin", 300'000);
    home.writeFile(".cache/big-app/blob", 150'000);
    kv::DiskService s;
    QSignalSpy done(&s, &kv::DiskService::fetchFinished);
    s.fetchDiskInfo();
    EXPECT_TRUE(s.isLoading());
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(s.isLoading());
    ASSERT_TRUE(s.hasDiskInfo());
    const kv::DiskInfo info = *s.diskInfo();
    EXPECT_GT(info.totalSpace, 0);
    EXPECT_LE(info.usedSpace + info.freeSpace, info.totalSpace);
    EXPECT_GE(info.trashSize, 300'000);   // the Trash is sized by the walker
    EXPECT_GE(info.cacheSize, 150'000);
}

TEST(DiskService, CacheRuleSkipsSmallEntriesAndIgnoredNames)
{
    kvtest::TempHome home;
    const QString caches = home.mkdir("caches");
    home.writeFile("caches/exactly/a", 100'000);        // not more than the threshold
    home.writeFile("caches/just-over/a", 100'001);
    home.writeFile("caches/CloudKit/huge", 5'000'000);  // never counted
    home.writeFile("caches/cloudkit/a", 200'000);       // the match is case-sensitive
    home.writeFile("caches/.hidden/a", 120'000);        // hidden entries count
    home.writeFile("caches/nested/x/y/z", 60'000);
    home.writeFile("caches/nested/x/w", 60'000);        // 120,000 in all
    EXPECT_EQ(kv::DiskService::cacheSize(caches), 100'001 + 200'000 + 120'000 + 120'000);
    EXPECT_EQ(kv::DiskService::cacheSize(home.path() + "/missing"), 0);
    EXPECT_EQ(kv::AppUtils::ignoredCaches().size(), 9);
}

TEST(DiskService, DirectorySizeIsTheSumOfFileSizes)
{
    kvtest::TempHome home;
    home.writeFile("d/a", 10);
    home.writeFile("d/e/b", 20);
    home.mkdir("d/empty");
    EXPECT_EQ(kv::AppUtils::directorySize(home.path() + "/d"), 30);
    EXPECT_EQ(kv::AppUtils::directorySize(home.path() + "/d/empty"), 0);
    EXPECT_EQ(kv::AppUtils::directorySize(home.path() + "/d/a"), 10);
    EXPECT_EQ(kv::AppUtils::directorySize(home.path() + "/nothing"), 0);
}

TEST(DiskService, RefetchesWhenTheDemoSwitchChanges)
{
    kv::DiskService s;
    MarketingFlag demo;
    QSignalSpy spy(&s, &kv::DiskService::fetchFinished);
    kv::DemoDataService::shared().setDemoModeType("off");   // posts demoModeChanged
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(s.hasDiskInfo());
}

TEST(DiskService, VolumeListStartsWithTheBootVolumeOnce)
{
    const QList<kv::VolumeInfo> volumes = kv::DiskService::fetchMountedVolumes();
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.first().url, "/");
    EXPECT_EQ(volumes.first().icon, "internaldrive.fill");
    EXPECT_TRUE(volumes.first().isInternal);
    for (qsizetype i = 1; i < volumes.size(); ++i) {
        const kv::VolumeInfo& v = volumes.at(i);
        EXPECT_NE(v.url, "/");
        EXPECT_NE(v.name, volumes.first().name) << "a volume named like the boot volume is left out";
        EXPECT_FALSE(v.name.isEmpty());
        EXPECT_EQ(v.icon, v.isInternal ? "internaldrive" : "externaldrive.fill");
    }
    // Records of the same volume from two calls are equal despite new ids.
    EXPECT_EQ(kv::DiskService::fetchMountedVolumes().first(), volumes.first());
    EXPECT_NE(kv::DiskService::fetchMountedVolumes().first().id, volumes.first().id);
}

TEST(DiskService, UsedAndFreeAreDfsOnADriveWithReservedBlocks)
{
    kvtest::LoopDrive drive("Reserve", 64 << 20, 5);
    REQUIRE_LOOP_DRIVE(drive);
    kvtest::TempHome home;   // puts HOME back afterwards
    QDir().mkpath(drive.path() + "/me");
    qputenv("HOME", QFile::encodeName(drive.path() + "/me"));
    QFile f(drive.path() + "/me/data.bin");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3'000'000, 'x'));
    f.close();
    ::sync();

    kv::DiskService s;
    QSignalSpy done(&s, &kv::DiskService::fetchFinished);
    s.fetchDiskInfo();
    ASSERT_TRUE(done.wait(10000));
    const kv::DiskInfo info = *s.diskInfo();

    const kv::ProcessResult df =
        kv::runProcess("df", {"-B1", "--output=size,used,avail,pcent", drive.path()}, 10000);
    const QStringList fields = QString::fromUtf8(df.standardOutput).split('\n').value(1).simplified().split(' ');
    ASSERT_EQ(fields.size(), 4) << df.standardOutput.toStdString();
    EXPECT_EQ(info.totalSpace, fields[0].toLongLong());
    EXPECT_EQ(info.usedSpace, fields[1].toLongLong());
    EXPECT_EQ(info.freeSpace, fields[2].toLongLong());
    EXPECT_LT(info.usedSpace + info.freeSpace, info.totalSpace) << "5 % of the blocks are kept for root";
    // df rounds its Use% up; the share itself lies within that last point.
    const double percent = kv::Volumes::Space{info.totalSpace, info.usedSpace, info.freeSpace}.usedPercent();
    const int dfPercent = fields[3].chopped(1).toInt();
    EXPECT_GT(percent, dfPercent - 1);
    EXPECT_LE(percent, dfPercent);
}

// The service on a fresh home with an empty Trash, its first figures in.
class DiskServiceOnAHome : public ::testing::Test {
protected:
    kvtest::TempHome home;
    kv::DiskService s;
    QSignalSpy done{&s, &kv::DiskService::fetchFinished};

    void SetUp() override
    {
        s.refreshCoalesceMs = 20;
        s.fetchDiskInfo();
        ASSERT_TRUE(done.wait(10000));
        ASSERT_EQ(s.trashSize(), 0);
    }
};

TEST_F(DiskServiceOnAHome, ActionsThatChangeTheDiskRefreshItOncePerBurst)
{
    // Items go to the Trash one by one, each action posting as it ends.
    done.clear();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile(QString("junk%1.bin").arg(i), 200'000)).ok());
        kv::NotificationCenter::defaultCenter().post(kv::Notifications::diskUsageChanged);
    }
    ASSERT_TRUE(done.wait(10000));
    EXPECT_GE(s.trashSize(), 2'000'000);
    QTest::qWait(150);   // proves that nothing happens: the ten changes give one measuring
    EXPECT_EQ(done.count(), 1);

    // A measurement already under way may have read the old Trash: one more
    // follows it, and the figures end on the newer state.
    done.clear();
    s.fetchDiskInfo();
    ASSERT_TRUE(kv::Trash::moveToTrash(home.writeFile("late.bin", 3'000'000)).ok());
    kv::NotificationCenter::defaultCenter().post(kv::Notifications::diskUsageChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 2; }, 10000));
    EXPECT_GE(s.trashSize(), 5'000'000);
}

// The Trash figure follows the Trash as other programs change it, with no
// post of ours: the first item put there (the Trash made anew), one more,
// and the Trash emptied behind our back.
TEST_F(DiskServiceOnAHome, TheTrashFigureFollowsChangesMadeOutsideTheApplication)
{
    ASSERT_FALSE(QFileInfo::exists(kv::Paths::homeTrash()));

    // Another program's "move to Trash": a record and the item.
    const auto trashByHand = [&](const QString& name, qint64 size) {
        home.writeFile(".local/share/Trash/info/" + name + ".trashinfo",
                       QByteArray("[Trash Info]\nPath=/x/") + name.toUtf8() + "\nDeletionDate=2026-01-01T00:00:00\n");
        home.writeFile(".local/share/Trash/files/" + name, size);
    };
    trashByHand("first.bin", 400'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.trashSize() >= 400'000; }, 10000)) << s.trashSize();
    trashByHand("second.bin", 600'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.trashSize() >= 1'000'000; }, 10000)) << s.trashSize();

    for (const QString& sub : {QStringLiteral("files"), QStringLiteral("info")})
        for (const QString& name : QDir(kv::Paths::homeTrash() + "/" + sub).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(kv::Paths::homeTrash() + "/" + sub + "/" + name));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.trashSize() == 0; }, 10000)) << s.trashSize();
}

} // namespace
