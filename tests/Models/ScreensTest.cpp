#include "Models/ScreenTable.h"
#include "Models/Screens.h"

#include <QMetaEnum>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using kv::Screen;
namespace Screens = kv::Screens;

// The tabs the arrow keys reach from `start`, stepping by `step` until they stop.
QList<int> walk(int start, int step)
{
    QList<int> tabs{start};
    for (int next = Screens::tabAfterStep(start, step); next != tabs.last();
         next = Screens::tabAfterStep(tabs.last(), step)) {
        tabs << next;
        if (tabs.size() > 100)
            break;   // a cycle: the keys would wrap around
    }
    return tabs;
}

TEST(Screens, ArrowKeysWalkTheSidebarOrderAndStopAtBothEnds)
{
    const QList<int> order = {0, 13, 1, 2, 4, 11, 12, 5, 9, 10, 8, 6, 7, 14};
    EXPECT_EQ(walk(Screens::tab(Screen::dashboard), +1), order);
    QList<int> reversed(order.rbegin(), order.rend());
    EXPECT_EQ(walk(Screens::tab(Screen::joystick), -1), reversed);
    EXPECT_EQ(Screens::keyOrder(), order);

    // Tabs without a row (and the step of no row at all) stay where they are.
    for (int tab : {3, 15, 16, -1})
        for (int step : {-1, +1})
            EXPECT_EQ(Screens::tabAfterStep(tab, step), tab) << tab << " " << step;
}

TEST(Screens, EveryOtherTabNumberShowsTheDashboard)
{
    for (int tab : {3, 16, -1, 1000})
        EXPECT_EQ(Screens::forTab(tab).screen, Screen::dashboard) << tab;
    // 0 to 15 apart from 3: a screen of its own, under a name of its own.
    QSet<QString> names;
    for (int tab = 0; tab <= 15; ++tab) {
        if (tab == 3)
            continue;
        const kv::ScreenEntry& e = Screens::forTab(tab);
        EXPECT_EQ(e.tab, tab);
        EXPECT_EQ(Screens::tab(e.screen), tab);
        EXPECT_FALSE(e.view.isEmpty()) << tab;
        names.insert(e.name);
    }
    EXPECT_EQ(names.size(), 15);
    EXPECT_EQ(Screens::all().size(), 15);
    // The crypto finder is the finder's screen opened another way, without a row.
    EXPECT_EQ(Screens::of(Screen::importantItemsCrypto).view, Screens::of(Screen::importantItems).view);
    EXPECT_FALSE(Screens::of(Screen::importantItemsCrypto).hasRow);
}

// QML names each screen by its own name with a capital first letter
// (Screens.SystemJunk), and the name gives the screen's tab.
TEST(Screens, QmlNamesEachScreenByItsCapitalisedName)
{
    const QMetaEnum names = QMetaEnum::fromType<kv::ScreenTable::Name>();
    EXPECT_EQ(names.keyCount(), Screens::all().size());
    for (const kv::ScreenEntry& e : Screens::all()) {
        const QByteArray qmlName = (e.name.left(1).toUpper() + e.name.mid(1)).toLatin1();
        bool known = false;
        EXPECT_EQ(names.keyToValue(qmlName.constData(), &known), e.tab) << qmlName.constData();
        EXPECT_TRUE(known) << qmlName.constData();
    }
    kv::ScreenTable table;
    EXPECT_EQ(table.nameFor(Screens::tab(Screen::bigFiles)), "bigFiles");
    EXPECT_EQ(table.nameFor(3), "dashboard");
}

TEST(Screens, RowsFormOnePinnedRowAndUnbrokenSections)
{
    // Rows are drawn in table order under their section headers, so a section
    // that came back after another would draw out of keyboard order.
    QStringList sections;
    int pinned = 0;
    for (const kv::ScreenEntry& e : Screens::all()) {
        if (!e.hasRow)
            continue;
        EXPECT_FALSE(e.title.isEmpty()) << e.tab;
        EXPECT_FALSE(e.symbol.isEmpty()) << e.tab;
        if (e.section.isEmpty()) {
            ++pinned;
            EXPECT_TRUE(sections.isEmpty()) << "the pinned row comes first";
            continue;
        }
        if (sections.isEmpty() || sections.last() != e.section) {
            EXPECT_FALSE(sections.contains(e.section)) << e.section.toStdString();
            sections << e.section;
        }
    }
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(sections, (QStringList{"DISCOVER", "CLEANUP", "TOOLS", "DEBUG"}));
    // Screens without a row come after every row.
    bool rowless = false;
    for (const kv::ScreenEntry& e : Screens::all()) {
        EXPECT_FALSE(rowless && e.hasRow) << e.tab;
        rowless = rowless || !e.hasRow;
    }
}

} // namespace
