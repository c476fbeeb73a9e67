#pragma once

#include "Demo/DemoDataService.h"
#include "Flickdeck/FlickdeckService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Linking/LinkService.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Services/SessionStatsService.h"
#include "support/QmlTestSupport.h"
#include "support/SoundLog.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

// A swipe review engine of its own on a fresh home, out of demo mode, with
// nothing reviewed and no link target; its decisions link through a link
// service of the test's own, it reads a scattered-file search of its own,
// counts into session figures of its own, and the sounds it plays are
// logged.
class FlickdeckEngineFixture : public ::testing::Test {
protected:
    TempHome home;
    std::unique_ptr<kv::SessionStatsService> stats;
    std::unique_ptr<kv::LinkService> links;
    std::unique_ptr<kv::RavaVozuvService> hygiene;
    std::unique_ptr<kv::FlickdeckService> engine;
    SoundLog sounds;

    // The services an engine of the test's is built with.
    kv::FlickdeckDecisions::Services services()
    {
        return {*links, kv::DemoDataService::shared(), kv::Settings::shared(), *hygiene, *stats};
    }
    void SetUp() override
    {
        kv::DemoDataService::shared().setDemoModeType("off");
        kv::UserDefaults::standard().remove(kv::FlickdeckService::reviewedKey);
        kv::UserDefaults::standard().remove("tetherfoldTarget");
        stats = std::make_unique<kv::SessionStatsService>();
        links = std::make_unique<kv::LinkService>(kv::LinkService::Services{stats.get()}, nullptr);
        hygiene = std::make_unique<kv::RavaVozuvService>();
        engine = std::make_unique<kv::FlickdeckService>(services());
    }
    void TearDown() override
    {
        links->waitForIdle();
        engine.reset();
        hygiene.reset();
        links.reset();
        stats.reset();
        kv::DemoDataService::shared().setDemoModeType("off");
        kv::UserDefaults::standard().remove("tetherfoldTarget");
    }
    // The queue after a manual load of `paths`.
    QList<kv::FlickdeckFile> loadQueue(const QStringList& paths)
    {
        bool done = false;
        engine->loadManualQueue(paths, [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return engine->queue();
    }
    // A decision, or an undo, and its landing.
    void decide(kv::FlickdeckAction a, const kv::FlickdeckFile& f)
    {
        engine->performAction(a, f);
        ASSERT_TRUE(waitUntil([&] { return !engine->isDecisionPending(); }, 30000));
    }
    void undo()
    {
        engine->undoLastAction();
        ASSERT_TRUE(waitUntil([&] { return !engine->isDecisionPending(); }, 30000));
    }
};

} // namespace kvtest
