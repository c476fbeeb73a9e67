#include "Demo/DemoMode.h"
#include "Flickdeck/FlickdeckService.h"
#include "Format/ByteFormat.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/ScreenshotService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Paths.h"
#include "Platform/SettingsKeys.h"
#include "Platform/SystemFacts.h"
#include "Platform/UserDefaults.h"
#include "Platform/Volumes.h"
#include "Services/SystemSpecsService.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"

#include <QQuickItem>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The whole scripted run over the real window, on a home with a drive
// plugged in, a swipe review under way and settings of its own.
class RunPictures : public kvtest::MainWindowTest {
protected:
    MarketingRun& run = MarketingRun::shared();
    ScreenshotService& service = ScreenshotService::shared();

    void SetUp() override
    {
        run.setWaitScale(0.1);
        service.setTargets(ScreenshotTarget::allTargets());
    }
    void TearDown() override
    {
        run.cancel();
        run.setCapture({});
        run.setWaitScale(1.0);
        MainWindowTest::TearDown();
    }
    // The settings file's keys and values, in key order.
    static QStringList settingsFile()
    {
        UserDefaults::standard().flush();
        QSettings file(UserDefaults::filePath(), QSettings::IniFormat);
        QStringList out;
        for (const QString& key : file.allKeys())
            out << key + "=" + file.value(key).toString();
        return out;
    }
    QStringList cardPaths() const
    {
        QStringList out;
        const FlickdeckService& review = FlickdeckService::shared();
        for (int i = 0; i < review.queueCount(); ++i)
            out << review.cardAt(i).value("path").toString();
        return out;
    }
};

TEST_F(RunPictures, ShowNothingOfTheUsersOwnAndLeaveItAsItWas)
{
    // A drive big enough for the link target step to offer it.
    kvtest::LoopDrive drive("KVATKDRIVE", qint64(1100) << 20);
    const QString kept = home.writeFile("Downloads/tax-return-2025.pdf", 400'000);
    const QString left = home.writeFile("Downloads/passport-scan.jpg", 300'000);
    UserDefaults::standard().setValue(SettingsKeys::cpuThreshold, 70);
    UserDefaults::standard().setValue(SettingsKeys::tetherfoldEnabled, true);
    open();
    SystemSpecsService& specs = SystemSpecsService::shared();
    ASSERT_TRUE(kvtest::waitUntil([&] { return specs.chipName() != "Unknown Processor"; })) << "the machine is read";

    FlickdeckService& review = FlickdeckService::shared();
    bool loaded = false;
    review.loadManualQueue({kept, left}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    content->setProperty("selectedTab", 11);
    const QStringList queued = cardPaths();
    ASSERT_EQ(queued, (QStringList{kept, left}));
    const QStringList settingsBefore = settingsFile();
    ASSERT_TRUE(settingsBefore.filter(SettingsKeys::tetherfoldTarget).isEmpty());

    // What belongs to the user and this computer, as a picture could show it.
    QStringList own = {"tax-return", "passport-scan", home.path(), QSysInfo::kernelVersion()};
    if (drive.ok())
        own << "KVATKDRIVE";
    for (const QString& fact : {specs.chipName(), specs.modelName(), specs.startupDisk(), SystemFacts::osName(),
                                QSysInfo::prettyProductName()})
        if (fact.size() > 3 && !QStringList{"Computer", "Unknown Chip", "Startup Disk", "Linux"}.contains(fact))
            own << fact;
    if (const auto space = Volumes::spaceOf(Paths::home()))
        own << " of " + ByteFormat::file(space->total);

    // The finder's demo documents are real files it opens, in Documents, and
    // its rows name their folder.
    const QString demoDocuments = Paths::join(home.path(), "Documents/Kestrelvault_Demo_Content");
    QStringList leaks;
    QString shown;
    const auto look = [&] {
        for (QQuickItem* text : kvtest::visibleTexts(quickWindow()->contentItem())) {
            QString t = text->property("text").toString();
            t.replace(demoDocuments, "Documents");
            for (const QString& o : own)
                if (t.contains(o) && !leaks.contains(shown + ": " + t + " (" + text->objectName() + ")"))
                    leaks << shown + ": " + t + " (" + text->objectName() + ")";
        }
    };
    // Everything the window shows while the run is in demo data is looked
    // at, not only the moments of the pictures.
    QTimer watch;
    watch.setInterval(40);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (DemoBadge::isMarketingMode())
            look();
    });
    watch.start();
    QStringList pictures;
    run.setCapture([&](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
        shown = name;
        pictures << name;
        look();
        if (qEnvironmentVariableIsSet("KV_SHOT_DIR"))
            kvtest::saveShot(quickWindow(), name);
        done();
    });
    NotificationCenter::defaultCenter().post(Notifications::triggerMarketingScreenshots);
    ASSERT_TRUE(run.isRunning());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !run.isRunning(); }, 120'000));
    watch.stop();

    EXPECT_EQ(pictures.size(), 20);
    EXPECT_EQ(leaks, QStringList());
    if (!drive.ok())
        ADD_FAILURE() << "no drive plugged in for the link target step: " << drive.whyNot().toStdString();
    EXPECT_EQ(settingsFile(), settingsBefore);
    EXPECT_EQ(cardPaths(), queued);
    kvtest::drainEvents();
    EXPECT_EQ(cardPaths(), queued) << "the swipe screen, shown again, keeps the review";
}

// The swipe screen shown when the run starts and again when it ends (only
// its own picture chosen): the review under way is still there afterwards,
// and nothing loads over it once demo data has ended.
TEST_F(RunPictures, TheSwipeScreenShownAroundTheRunKeepsTheReview)
{
    const QString kept = home.writeFile("Downloads/tax-return-2025.pdf", 400'000);
    const QString left = home.writeFile("Downloads/passport-scan.jpg", 300'000);
    open();
    FlickdeckService& review = FlickdeckService::shared();
    bool loaded = false;
    review.loadManualQueue({kept, left}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    content->setProperty("selectedTab", 11);
    const QStringList queued = cardPaths();
    service.deselectAll();
    service.setTargetEnabled(9, true);   // the swipe screen and its victory picture
    service.setSubScreenEnabled(9, 0, true);
    QStringList pictures;
    run.setCapture([&](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
        pictures << name;
        done();
    });
    NotificationCenter::defaultCenter().post(Notifications::triggerMarketingScreenshots);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !run.isRunning(); }, 60'000));
    EXPECT_EQ(pictures, (QStringList{"07_Flickdeck", "07b_Flickdeck_Victory"}));
    EXPECT_EQ(cardPaths(), queued);
    // The demo load the screen asked for while the run ended would land
    // within a tenth of a second: nothing may replace the review.
    EXPECT_FALSE(kvtest::waitUntil([&] { return cardPaths() != queued || review.isScanning(); }, 1000))
        << cardPaths().join(", ").toStdString();
}

} // namespace
