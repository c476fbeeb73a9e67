#include "Demo/DemoDataService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Flickdeck/FlickdeckViewModel.h"
#include "Linking/LinkedFile.h"
#include "Linking/LinkService.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Services/SessionStatsService.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv;

namespace {

class FlickdeckInput : public ::testing::Test {
protected:
    kvtest::TempHome home;
    SessionStatsService stats;
    LinkService links{LinkService::Services{&stats}, nullptr};
    RavaVozuvService hygiene;
    FlickdeckService engine{FlickdeckDecisions::Services{links, DemoDataService::shared(), Settings::shared(), hygiene, stats}};
    FlickdeckViewModel vm{FlickdeckViewModel::Services{&engine}, nullptr};
    kvtest::SoundLog sounds;  // what the engine played

    void SetUp() override
    {
        DemoDataService::shared().setDemoModeType("off");
        QStringList paths;
        for (const char* n : {"a.bin", "b.bin", "c.bin"})
            paths << home.writeFile(QString("In/") + n, 150000);
        bool done = false;
        engine.loadManualQueue(paths, [&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }
};

TEST_F(FlickdeckInput, InputDuringTheFlyOutIsIgnored)
{
    QSignalSpy fly(&vm, &FlickdeckViewModel::flyOut);
    QSignalSpy handed(&vm, &FlickdeckViewModel::handedOver);
    const FlickdeckFile top = engine.queue().first();
    vm.handleSwipe(150, -300);  // horizontal first: keep
    ASSERT_EQ(fly.size(), 1);
    EXPECT_EQ(fly[0][0].toDouble(), 1000);
    EXPECT_EQ(fly[0][1].toDouble(), -300);
    EXPECT_TRUE(vm.isFlyingOut());
    // A second decision while the card is in the air does nothing.
    vm.triggerAction("trash");
    vm.handleSwipe(-300, 0);
    EXPECT_EQ(fly.size(), 1);
    EXPECT_EQ(engine.queue().first().id, top.id);  // handed over only after 0.3 s
    ASSERT_TRUE(kvtest::waitUntil([&] { return handed.size() == 1; }));
    EXPECT_EQ(engine.kept(), 1);
    EXPECT_EQ(engine.trashed(), 0);
    EXPECT_TRUE(QFileInfo::exists(top.path));
    EXPECT_NE(engine.queue().first().id, top.id);
}

TEST_F(FlickdeckInput, DragThresholdsAndSettings)
{
    QSignalSpy back(&vm, &FlickdeckViewModel::springBack);
    QSignalSpy fly(&vm, &FlickdeckViewModel::flyOut);
    vm.handleSwipe(0, -100);
    vm.handleSwipe(100, 0);
    EXPECT_EQ(back.size(), 2);
    EXPECT_EQ(fly.size(), 0);
    EXPECT_FALSE(vm.isGameFocused());  // a drag does not arm the keys

    // "Skip" upwards, as the settings say it now: keeps the file, and the
    // card leaves to the right.
    Settings::shared().setFlickdeckActionUp("Skip");
    vm.handleSwipe(0, -101);
    UserDefaults::standard().remove(SettingsKeys::flickdeckActionUp);
    ASSERT_EQ(fly.size(), 1);
    EXPECT_EQ(fly[0][0].toDouble(), 1000);
    vm.finishFlyOut();
    EXPECT_EQ(engine.kept(), 1);
    // Unset, up links the file.
    vm.handleSwipe(0, -101);
    ASSERT_EQ(fly.size(), 2);
    EXPECT_EQ(fly[1][0].toDouble(), 0);
    EXPECT_EQ(fly[1][1].toDouble(), -1000);
}

TEST_F(FlickdeckInput, AlreadyLinkedFilesAreRefused)
{
    // Mark the top card as handled by Tetherfold.
    QList<FlickdeckFile> q = engine.queue();
    FlickdeckFile managed = q.first();
    managed.isManaged = true;
    bool done = false;
    engine.loadManualQueue({}, [&] { done = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    engine.performAction(FlickdeckAction::keep, managed);  // reviewed, then undone: back on top
    engine.undoLastAction();
    sounds.take();
    ASSERT_TRUE(engine.queue().first().isManaged);

    QSignalSpy back(&vm, &FlickdeckViewModel::springBack);
    QSignalSpy fly(&vm, &FlickdeckViewModel::flyOut);
    // Neither linked again (up) nor sorted away from its link (down): the
    // card never leaves.
    struct Case {
        double dy;
        const char* action;
        QString text;
    };
    for (const Case& c : {Case{-150, "tetherfold", "⚠️ Already Tetherfold'd"},
                          Case{150, "tidyloom", "⚠️ Skipped (Tetherfold file)"}}) {
        SCOPED_TRACE(c.action);
        engine.setLastActionFeedback({});
        back.clear();
        vm.handleSwipe(0, c.dy);  // drag: refused silently, springs back
        EXPECT_EQ(back.size(), 1);
        EXPECT_EQ(engine.lastActionFeedback(), c.text);
        EXPECT_TRUE(sounds.names().isEmpty());
        engine.setLastActionFeedback({});
        vm.triggerAction(c.action);  // key: refused with a sound
        EXPECT_EQ(fly.size(), 0);
        EXPECT_EQ(engine.lastActionFeedback(), c.text);
        EXPECT_EQ(sounds.take(), QStringList{"Basso"});
        EXPECT_TRUE(vm.isGameFocused());
    }
    EXPECT_TRUE(engine.queue().first().isManaged);
}

// A card whose file was moved and linked after the queue was loaded is
// refused before it flies, as one flagged when loaded is: it never flies out
// and then springs back.
TEST_F(FlickdeckInput, CardLinkedAfterLoadingIsRefusedBeforeItFlies)
{
    const FlickdeckFile top = engine.queue().first();
    ASSERT_FALSE(top.isManaged);
    {
        QFile f(LinkRegistryStore::path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeRegistry({LinkedFile{QUuid::createUuid(), top.path, "/media/u/T7/a.bin", "a.bin", 150000}}));
    }
    links.loadRegistry();
    ASSERT_TRUE(links.isLinkedOriginalPath(top.path));

    QSignalSpy back(&vm, &FlickdeckViewModel::springBack);
    QSignalSpy fly(&vm, &FlickdeckViewModel::flyOut);
    vm.handleSwipe(0, -150);
    vm.triggerAction("tetherfold");
    EXPECT_EQ(fly.size(), 0);
    EXPECT_EQ(back.size(), 1);
    EXPECT_EQ(engine.lastActionFeedback(), "⚠️ Already Tetherfold'd");

}

} // namespace
