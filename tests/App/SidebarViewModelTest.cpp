/*
 * Checks the sidebar model against the screen table, then its arrow-key steps and the rule that
 * enables the System Junk row. The step and rule tests are tables fed to static functions, so they
 * need no model. The last test drives a live model through the process-wide demo service, so it
 * needs demo mode off at its start.
 */
#include "Services/DiskService.h"
#include "App/SidebarViewModel.h"
#include "Demo/DemoDataService.h"
#include "Demo/DemoMode.h"
#include "Models/Screens.h"
#include "Platform/UserDefaults.h"
#include "Platform/SettingsKeys.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using kv::SidebarViewModel;

TEST(Sidebar, RowsComeFromTheScreenTableInKeyboardOrder)
{
    // The drawn rows, pinned row first, are the table's rows: same tab,
    // title, symbol and icon colour, in the arrow keys' order.
    SidebarViewModel model;
    QVariantList rows{model.pinnedRow()};
    for (const QVariant& section : model.sections())
        for (const QVariant& row : section.toMap().value("rows").toList()) {
            rows << row;
            const int tab = row.toMap().value("tab").toInt();
            EXPECT_EQ(section.toMap().value("title").toString(), kv::Screens::forTab(tab).section) << tab;
        }
    QList<int> drawn;
    for (const QVariant& row : rows) {
        const QVariantMap r = row.toMap();
        const kv::ScreenEntry& e = kv::Screens::forTab(r.value("tab").toInt());
        drawn << e.tab;
        EXPECT_EQ(r.value("title").toString(), e.title) << e.tab;
        EXPECT_EQ(r.value("icon").toString(), e.symbol) << e.tab;
        EXPECT_EQ(r.value("iconColor").toString(), e.iconColor) << e.tab;
    }
    // Comparing whole lists catches a missing, repeated or misplaced row, which the checks row by
    // row would let pass.
    EXPECT_EQ(drawn, kv::Screens::keyOrder());
    EXPECT_EQ(SidebarViewModel::orderedTabs(), kv::Screens::keyOrder());
    EXPECT_EQ(model.pinnedRow().value("title").toString(), "Dashboard");
}

TEST(Sidebar, ArrowStepsWithoutWrapping)
{
    // The order starts 0, 13, 1 and ends 7, 14, and a step past either end stays put. Tabs outside
    // the order, such as 3, 15 and -1, come back unchanged.
    const struct { int from; int step; int to; } cases[] = {
        {0, -1, 0},  {0, +1, 13}, {13, +1, 1}, {7, +1, 14}, {14, +1, 14}, {14, -1, 7},
        {3, +1, 3},  {15, -1, 15}, {-1, +1, -1}, {1, -1, 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarViewModel::tabAfterStep(c.from, c.step), c.to) << c.from << " " << c.step;
}

TEST(Sidebar, SystemJunkRule)
{
    // Without demo mode, published figures enable the row from any trash at all, or from a cache
    // of exactly 100'000'000 upwards.
    const struct { bool demo; bool info; qint64 trash; qint64 cache; bool enabled; } cases[] = {
        {false, false, 0, 0, false},                 // before the first figures
        {true, false, 0, 0, true},                   // demo gate open
        {false, true, 0, 99'999'999, false},
        {false, true, 0, 100'000'000, true},
        {false, true, 1, 0, true},
        {false, false, 5, 200'000'000, false},       // figures only count once published
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarViewModel::isSystemJunkEnabled(c.demo, c.info, c.trash, c.cache), c.enabled)
            << c.demo << c.info << " " << c.trash << " " << c.cache;
}

TEST(Sidebar, SystemJunkFollowsTheDemoSwitch)
{
    // Declared before the model, so it outlives the model that is given its address.
    kv::DiskService disk;
    SidebarViewModel model;
    model.setDiskService(&disk);
    EXPECT_FALSE(model.systemJunkEnabled());
    QSignalSpy spy(&model, &SidebarViewModel::systemJunkEnabledChanged);
    // As the settings picker turns it.
    kv::DemoDataService::shared().setDemoModeType("intel");
    // Read without running an event loop, so the switch must take effect within the setter call.
    EXPECT_TRUE(model.systemJunkEnabled());
    EXPECT_GE(spy.count(), 1);
    kv::DemoDataService::shared().setDemoModeType("off");
    EXPECT_FALSE(model.systemJunkEnabled());
}

} // namespace
