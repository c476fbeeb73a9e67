#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Marketing/MarketingRun.h"
#include "Marketing/ScreenshotService.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Services/SessionStatsService.h"
#include "Settings/SetupWizardModel.h"
#include "Files/TreeCopy.h"
#include "support/FaultHelper.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The root view's two view states as the run drives them.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedTab MEMBER selectedTab)
    Q_PROPERTY(bool showSettings MEMBER showSettings)
public:
    int selectedTab = 3;
    bool showSettings = true;
};

struct Shot {
    QString name;
    QString feature;
    int tab;
    bool setupShown;
    bool marketing;
    QString demo;
    int wizardStep;
};

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setValue("hasCompletedSetup", true);
        UserDefaults::standard().setValue("demoModeTypeRaw", "off");
        UserDefaults::standard().setValue("wizardCurrentStep", 6);
        run.setWaitScale(0.002);
        run.setWindowChooser([this] { return &window; });
        run.setCapture([this](QQuickWindow*, const QString& name, const QString& feature,
                              const std::function<void()>& done) {
            const auto step = SetupWizardModel::debugInitialStep();
            shots.append({name, feature, nav.selectedTab, !UserDefaults::standard().boolean("hasCompletedSetup"),
                          DemoBadge::isMarketingMode(), UserDefaults::standard().string("demoModeTypeRaw"),
                          step ? int(*step) : -1});
            done();
        });
    }
    bool waitForEnd() { return kvtest::waitUntil([this] { return !run.isRunning(); }, 20000); }
    void expectPutBack()
    {
        EXPECT_EQ(nav.selectedTab, 3);
        EXPECT_TRUE(nav.showSettings);
        EXPECT_TRUE(UserDefaults::standard().boolean("hasCompletedSetup"));
        EXPECT_EQ(UserDefaults::standard().string("demoModeTypeRaw"), "off");
        EXPECT_EQ(UserDefaults::standard().integer("wizardCurrentStep"), 6);
        EXPECT_FALSE(DemoBadge::isMarketingMode());
        EXPECT_FALSE(SetupWizardModel::debugInitialStep().has_value());
    }

    kvtest::TempHome home;
    QQuickWindow window;
    Navigator nav;
    // The run's services are the test's own: its screen list, the swipe
    // review and the session figures it sets aside start fresh in each case.
    ScreenshotService screenshots;
    SessionStatsService stats;
    LinkService links{LinkService::Services{&stats}, nullptr};
    RavaVozuvService finder;
    FlickdeckService review{
        FlickdeckDecisions::Services{links, DemoDataService::shared(), Settings::shared(), finder, stats}};
    MarketingRun run{MarketingRun::Services{&screenshots, &review, &stats, &finder}, nullptr};
    QList<Shot> shots;
};

TEST_F(RunFixture, WalksEveryEnabledScreenInOrderInDemoDataAndPutsSettingsBack)
{
    int completed = 0;
    NotificationCenter::defaultCenter().addObserver(Notifications::screenshotsCompleted, &nav,
                                                    [&](const QVariant&) { ++completed; });
    kvtest::SoundLog sounds;
    ASSERT_TRUE(run.start(&nav));
    EXPECT_FALSE(run.start(&nav)); // a second trigger during a run is ignored
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sounds.names(), QStringList{"Funk"}); // the end is announced once
    QStringList names;
    for (const Shot& s : shots) {
        names << s.name;
        EXPECT_TRUE(s.marketing);
        EXPECT_EQ(s.demo, "silicon");
    }
    EXPECT_EQ(names, QStringList({"00a_Setup_Welcome", "00b_Setup_Permissions", "00c_Setup_Persona",
                                  "00d_Setup_Tetherfold", "01_Dashboard", "02_Farsift", "02b_Farsift_Results",
                                  "02c_Farsift_Preview", "04_System_Cleanup", "05_Big_Files", "06_Duplicates",
                                  "07_Flickdeck", "07b_Flickdeck_Victory", "08_System_Hygiene", "09_Tetherfold",
                                  "10_External_Drives", "11_Disk_Breakdown", "12_Disk_Explorer", "13_Performance",
                                  "14_App_Manager"}));
    // Setup rows show the wizard at their step; tab rows their tab.
    EXPECT_TRUE(shots[1].setupShown);
    EXPECT_EQ(shots[1].wizardStep, int(WizardStep::permissions));
    EXPECT_EQ(shots[2].wizardStep, int(WizardStep::persona));
    EXPECT_FALSE(shots[4].setupShown);
    EXPECT_EQ(shots[5].tab, 13);
    EXPECT_EQ(shots[6].feature, "Search Results");
    EXPECT_EQ(shots[19].tab, 7);
    EXPECT_EQ(shots[0].feature, QString::fromUtf8("Welcome \u2014 Getting Started"));
    expectPutBack();
    EXPECT_EQ(completed, 1);
}

TEST_F(RunFixture, DisabledRowsAreSkippedWithTheirSubScreens)
{
    ScreenshotService& s = screenshots;
    s.deselectAll();
    s.setTargetEnabled(9, true);        // Flickdeck, its victory sub-screen off
    s.setSubScreenEnabled(5, 0, true);  // a sub-screen whose row is off
    ASSERT_TRUE(run.start(&nav));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(shots.size(), 1);
    EXPECT_EQ(shots[0].name, "07_Flickdeck");
    EXPECT_EQ(shots[0].tab, 11);
    expectPutBack();
}

TEST_F(RunFixture, CancelledRunPutsEverythingBack)
{
    run.setWaitScale(1.0);
    kvtest::SoundLog sounds;
    ASSERT_TRUE(run.start(&nav));
    // Wait until the run is into its setup rows: wizard shown, demo data on.
    ASSERT_TRUE(kvtest::waitUntil([this] { return !UserDefaults::standard().boolean("hasCompletedSetup"); }, 10000));
    EXPECT_TRUE(DemoBadge::isMarketingMode());
    run.cancel();
    ASSERT_TRUE(waitForEnd());
    expectPutBack();
    const int taken = int(shots.size());
    QTest::qWait(1200);   // proves that nothing happens: no step runs on after the cancel
    EXPECT_EQ(shots.size(), taken);
    EXPECT_TRUE(sounds.names().isEmpty());
}

// A swipe session on real files before the run: no picture shows a card, the
// result line or a session figure of it, and all of it is back afterwards.
TEST_F(RunFixture, PicturesShowNoneOfTheUsersSessionAndItComesBackAfterwards)
{
    const QString kept = home.writeFile("Downloads/tax-return-2025.pdf", 400000);
    const QString left = home.writeFile("Downloads/passport-scan.jpg", 300000);
    bool loaded = false;
    review.loadManualQueue({kept, left}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    ASSERT_TRUE(review.performActionOn("keep", review.topCard().value("id").toString()));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !review.isDecisionPending(); }));
    ASSERT_EQ(review.kept(), 1);
    stats.recordFileTrashed(316'600'000);
    stats.recordFileMoved(1'000'000, true);
    const QString feedback = review.lastActionFeedback();
    const FlickdeckService::SessionStats userStats = review.sessionStats();
    const QStringList queued = {review.cardAt(0).value("path").toString()};
    ASSERT_EQ(queued, QStringList{left});

    QStringList leaks;
    run.setCapture([&](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
        for (int i = 0; i < review.queueCount(); ++i)
            if (review.cardAt(i).value("path").toString().startsWith(home.path()))
                leaks << name + ": card " + review.cardAt(i).value("name").toString();
        if (!feedback.isEmpty() && review.lastActionFeedback() == feedback)
            leaks << name + ": result line";
        // The victory shot's congruent demo figures are the demo's own.
        if (review.sessionStats() == userStats || review.undoCount() != 0)
            leaks << name + ": review counters";
        if (stats.hasActivity() || stats.bytesFreed() != 0 || stats.filesDeleted() + stats.filesMoved() != 0)
            leaks << name + ": session figures";
        if (name == "07_Flickdeck")
            stats.recordFileTrashed(5'000);  // a real deletion landing during the run still counts
        done();
    });
    ASSERT_TRUE(run.start(&nav));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(leaks, QStringList());

    QStringList back;
    for (int i = 0; i < review.queueCount(); ++i)
        back << review.cardAt(i).value("path").toString();
    EXPECT_EQ(back, queued);
    EXPECT_EQ(review.kept(), 1);
    EXPECT_EQ(review.undoCount(), 1);
    EXPECT_EQ(review.lastActionFeedback(), feedback);
    EXPECT_EQ(stats.bytesFreed(), 316'600'000 + 1'000'000 + 5'000);
    EXPECT_EQ(stats.filesDeleted() + stats.filesMoved(), 3);
    expectPutBack();
}

// A control of the window's: the user's key press on it changes settings.
class UserControl : public QObject {
public:
    std::function<void()> onKey;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return QObject::event(e);
        onKey();
        return true;
    }
};

// What a screen stores while the run shows it goes back; what the user
// changes meanwhile stays, the demo switch included.
TEST_F(RunFixture, PutsBackOnlyWhatTheRunChangedAndKeepsTheUsersChanges)
{
    UserDefaults& d = UserDefaults::standard();
    d.setValue("cpuThreshold", 70);
    d.setValue("useJSONDemoData", true);
    UserControl control;
    run.setCapture([&](QQuickWindow*, const QString& name, const QString&, const std::function<void()>& done) {
        if (name == "00b_Setup_Permissions") {
            // The wizard, opened at its step, stores the step; so does a
            // screen its proposal.
            d.setValue("wizardCurrentStep", 2);
            d.setValue("tetherfoldTarget", "/media/demo/Archive");
        } else if (name == "05_Big_Files") {
            // Meanwhile the user moves a slider, turns a switch the run did
            // not touch, and picks Intel in the demo picker.
            control.onKey = [&] {
                d.setValue("cpuThreshold", 85);
                d.setValue("useJSONDemoData", false);
                DemoDataService::shared().setDemoModeType("intel");
            };
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(&control, &key);
        } else if (name == "14_App_Manager") {
            d.setValue("wizardCurrentStep", 4);   // stored by a screen again
        }
        done();
    });
    ASSERT_TRUE(run.start(&nav));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(d.integer("cpuThreshold"), 85);
    EXPECT_FALSE(d.boolean("useJSONDemoData"));
    EXPECT_EQ(d.string("demoModeTypeRaw"), "intel");
    EXPECT_EQ(d.integer("wizardCurrentStep"), 6);
    EXPECT_FALSE(d.contains("tetherfoldTarget"));
    EXPECT_TRUE(d.boolean("hasCompletedSetup"));
    EXPECT_FALSE(QFileInfo::exists(RunSettings::defaultRecordPath()));
    DemoDataService::shared().setDemoModeType("off");
}

// Killed (SIGKILL) while the wizard is shown for its picture: the settings
// file says setup is not done; the next start puts back what the run had
// changed, and the record goes.
TEST(RunKilled, TheNextStartPutsBackWhatTheRunChanged)
{
    kvtest::TempHome home;
    UserDefaults& d = UserDefaults::standard();
    d.setValue("hasCompletedSetup", true);
    d.setValue("demoModeTypeRaw", "off");
    d.setValue("cpuThreshold", 70);
    d.flush();
    const auto onDisk = [](const QString& key) {
        QSettings file(UserDefaults::filePath(), QSettings::IniFormat);
        return file.value(key).toString();
    };

    QProcess killed;
    killed.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "marketing-run"});
    ASSERT_TRUE(killed.waitForStarted());
    QByteArray said;
    while (!said.contains("setup") && killed.waitForReadyRead(60000))
        said += killed.readAllStandardOutput();
    ASSERT_TRUE(said.contains("setup")) << killed.readAllStandardError().constData();
    EXPECT_EQ(onDisk("hasCompletedSetup"), "false");
    EXPECT_EQ(onDisk("demoModeTypeRaw"), "silicon");
    killed.kill();
    killed.waitForFinished();
    const QString record = RunSettings::defaultRecordPath();
    ASSERT_TRUE(QFileInfo::exists(record));
    EXPECT_EQ(QFileInfo(record).permissions().toInt() & 0x0077, 0) << "the record is the user's alone";

    QProcess next;
    next.start(QStringLiteral(KV_FAULT_HELPER), {"-", "0", "start-recovery"});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().constData();
    EXPECT_TRUE(next.readAllStandardOutput().contains("cut short"));
    EXPECT_EQ(onDisk("hasCompletedSetup"), "true");
    EXPECT_EQ(onDisk("demoModeTypeRaw"), "off");
    EXPECT_EQ(onDisk("cpuThreshold"), "70");
    EXPECT_FALSE(QFileInfo::exists(record));
}

// A run's record that is damaged (cut short, a link in its place, grown
// huge, or holding a value of the wrong kind) is not followed blindly, nor
// dropped without a word: what it can say goes back, the run's demo data and
// its "setup undone" never stay, and the window is told what could not be
// put back. A link's target is neither read nor removed.
TEST(RunKilled, ADamagedRecordIsToldAndLeavesNoRunValueBehind)
{
    kvtest::TempHome home;
    UserDefaults& d = UserDefaults::standard();
    const QString record = RunSettings::defaultRecordPath();
    const QByteArray whole = R"({"settings":{"hasCompletedSetup":{"before":true,"run":false},)"
                             R"("demoModeTypeRaw":{"before":"off","run":"silicon"},"cpuThreshold":{"before":70,"run":90}}})";
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("record.json");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole);
    }
    struct Case {
        const char* name;
        std::function<void()> damage;
        QString told;       // empty: nothing was wrong
        int cpuThreshold;   // what it is afterwards
        bool setupDone;
    };
    const auto write = [&](const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(record).absolutePath());
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const Case cases[] = {
        {"whole", [&] { write(whole); }, "", 70, true},
        {"cut short", [&] { write(whole.left(whole.size() / 2)); }, "(it is incomplete or damaged)", 90, true},
        {"a link", [&] { QDir().mkpath(QFileInfo(record).absolutePath()); QFile::link(target, record); },
         "(it had been replaced by a link)", 90, true},
        {"huge", [&] { write(whole + QByteArray(2 << 20, ' ')); }, "(it is far larger than such a record can be)", 90, true},
        {"a value of the wrong kind",
         [&] { write(QByteArray(whole).replace(R"("before":true)", R"("before":"yes")")); },
         "these could not be put back: hasCompletedSetup.", 70, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As a run killed on the wizard's picture leaves them.
        d.setValue("hasCompletedSetup", false);
        d.setValue("demoModeTypeRaw", "silicon");
        d.setValue("cpuThreshold", 90);
        d.flush();
        c.damage();
        const QStringList told = MarketingRun::recoverInterrupted();
        ASSERT_EQ(told.size(), 1);
        if (c.told.isEmpty()) {
            EXPECT_EQ(told[0], "A screenshot run had been cut short; the settings it had changed are back as they were.");
        } else {
            EXPECT_TRUE(told[0].contains(c.told)) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("could not be put back")) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("setup is marked as done")) << told[0].toStdString();
        }
        EXPECT_EQ(d.integer("cpuThreshold"), c.cpuThreshold);
        EXPECT_EQ(d.boolean("hasCompletedSetup"), c.setupDone);
        EXPECT_EQ(d.string("demoModeTypeRaw"), "off");
        EXPECT_FALSE(kv::TreeCopy::entryExists(record));
        EXPECT_TRUE(MarketingRun::recoverInterrupted().isEmpty()) << "told once";
    }
    EXPECT_TRUE(QFileInfo::exists(target)) << "a link's target is left alone";
}

TEST_F(RunFixture, UnknownSetupActionOpensTheWelcomeStep)
{
    EXPECT_EQ(MarketingRun::wizardStepFor("setup_anything"), int(WizardStep::welcome));
    EXPECT_EQ(MarketingRun::wizardStepFor("setup_tetherfold"), int(WizardStep::tetherfold));
}

} // namespace

#include "MarketingRunTest.moc"
