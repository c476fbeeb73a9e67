/*
 * Drives the whole main window the way a user would and checks what its shell then shows: the
 * setup gate, sidebar, screens, sheets and alerts. A test first stores settings, writes files or
 * fills the shared services, then calls load(), whose argument decides between the setup wizard
 * (false) and the sidebar (true). From there it sets selectedTab on the content, clicks or sends
 * keys, and looks items up by objectName to read their properties or geometry. The services and
 * stored settings are reached through shared() or standard(), so what a test puts in them must be
 * there before the step that reads it. The last test needs no main window and builds a small
 * engine of its own.
 */
#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "App/RecoveryNotice.h"
#include "Marketing/PrivacyScreenshotKit.h"
#include "Models/Screens.h"
#include "Services/SessionStatsService.h"
#include "Hygiene/RavaVozuvService.h"
#include "Format/ByteFormat.h"
#include "Files/Trash.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QFont>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The main window on a fresh home, with warnings collected.
class ShellTest : public kvtest::MainWindowTest {};

TEST_F(ShellTest, SetupGateFollowsTheStoredFlag)
{
    // Stored ahead of load so that the wizard starts at its completion step, where a single click
    // on the forward button ends the setup.
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 9);
    load(false);
    EXPECT_TRUE(find("setupWizardView"));
    EXPECT_FALSE(find("sidebar"));
    click("forwardButton", find("completionStep"));
    EXPECT_TRUE(kv::UserDefaults::standard().boolean("hasCompletedSetup"));
    // The -1 stands in for a missing key, so a 0 here means the step was really written back, not
    // merely removed.
    EXPECT_EQ(kv::UserDefaults::standard().integer("wizardCurrentStep", -1), 0);
    EXPECT_TRUE(find("sidebar"));
    EXPECT_FALSE(find("setupWizardView"));
}

TEST_F(ShellTest, SidebarRowsArrowKeysAndTheDisabledSystemJunkRow)
{
    load(true);
    // The numbers are tabs, not positions, and stand here in the order of the rows from top to
    // bottom. The arrow key steps below rely on that order.
    for (int tab : {0, 13, 1, 2, 4, 11, 12, 5, 9, 10, 8, 6, 7, 14})
        EXPECT_TRUE(find(QString("sidebarRow_%1").arg(tab))) << tab;
    // Nothing measured yet on an empty home: System Junk is disabled but still
    // reachable by the arrow keys.
    QObject* junk = find("sidebarRow_1");
    ASSERT_TRUE(junk);
    EXPECT_FALSE(junk->property("enabled").toBool());

    auto* win = qobject_cast<QQuickWindow*>(window.get());
    win->show();
    // Tab 13 is the row just above System Junk, so one press down must land on the disabled row
    // instead of skipping to tab 2.
    content->setProperty("selectedTab", 13);
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 1);
    // From 1 the presses go to 13, then to 0; the third finds no row above and must leave the
    // choice at 0 rather than jump to 14.
    QTest::keyClick(win, Qt::Key_Up);
    QTest::keyClick(win, Qt::Key_Up);
    QTest::keyClick(win, Qt::Key_Up);   // no wrap past the first row
    EXPECT_EQ(content->property("selectedTab").toInt(), 0);

    click("sidebarRow_7");
    EXPECT_EQ(content->property("selectedTab").toInt(), 7);

    // Arrowing down to the last row scrolls it into sight, and back up again.
    auto* list = find<QQuickItem>("sidebarList");
    // Maps the row into the list's own coordinates, where 0 to the list's height is the part in
    // view, so the scroll offset is already counted. A row cut off at either edge does not count
    // as visible. The row must exist, as it is used without a check.
    auto visibleInList = [&](int tab) {
        auto* row = find<QQuickItem>(QString("sidebarRow_%1").arg(tab));
        const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        return r.top() >= 0 && r.bottom() <= list->height();
    };
    // The last row has to start out of sight, or finding it visible after the key press would say
    // nothing about scrolling.
    EXPECT_FALSE(visibleInList(14));
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 14);
    EXPECT_TRUE(visibleInList(14));
    // The joystick test view takes the arrow keys only while the keyboard is
    // in it: from the sidebar they leave it, as they reached it.
    QTest::keyClick(win, Qt::Key_Up);
    EXPECT_EQ(content->property("selectedTab").toInt(), 7);
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 14);
    click("sidebarRow_7");
    // Eleven presses lead from 7 through 6, 8, 10, 9, 5, 12, 11, 4, 2 and 1 to 13. A row added or
    // moved between 13 and 7 changes this count.
    for (int i = 0; i < 11; ++i)
        QTest::keyClick(win, Qt::Key_Up);
    EXPECT_EQ(content->property("selectedTab").toInt(), 13);
    EXPECT_TRUE(visibleInList(13));
}

TEST_F(ShellTest, SectionDividersKeepTwelvePointsFromTheRowsAndHeaders)
{
    load(true);
    auto* sidebar = find<QQuickItem>("sidebar");
    ASSERT_TRUE(sidebar);
    QList<QQuickItem*> dividers, headers;
    // The dividers share one objectName, and so do the headers, so the tree is walked to gather
    // them all instead of asking for one by name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QLatin1String("sectionDivider"))
            dividers << item;
        else if (item->objectName() == QLatin1String("sectionHeader"))
            headers << item;
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(sidebar);
    // These counts stop the test when they fail, because the loop below indexes both lists and
    // rowAbove from 0 to 3.
    ASSERT_EQ(dividers.size(), 4);
    ASSERT_EQ(headers.size(), 4);
    // Everything is measured in the sidebar's coordinates, so items with different parents can be
    // compared.
    auto rect = [&](QQuickItem* item) { return item->mapRectToItem(sidebar, QRectF(0, 0, item->width(), item->height())); };
    // The order of child items need not be their order on screen. Sorting by top edge makes index
    // i mean the same section for the divider, its header and the row above it.
    std::sort(dividers.begin(), dividers.end(), [&](auto* a, auto* b) { return rect(a).top() < rect(b).top(); });
    std::sort(headers.begin(), headers.end(), [&](auto* a, auto* b) { return rect(a).top() < rect(b).top(); });
    // The row above each divider: the pinned Dashboard row, then the last
    // row of the section before.
    const int rowAbove[] = {0, 13, 12, 7};
    // Read with the sidebar's row order, rowAbove splits the rows into 0, then 13, then 1 to 12
    // (1, 2, 4, 11, 12), then 5 to 7 (5, 9, 10, 8, 6, 7), then 14: four gaps, hence four dividers.
    for (int i = 0; i < 4; ++i) {
        const QRectF line = rect(dividers[i]);
        EXPECT_DOUBLE_EQ(line.top() - rect(find<QQuickItem>(QString("sidebarRow_%1").arg(rowAbove[i]))).bottom(), 12) << i;
        EXPECT_DOUBLE_EQ(rect(headers[i]).top() - line.bottom(), 12) << i;
        EXPECT_DOUBLE_EQ(line.left(), 50) << i;
        // With a left edge at 50, a width 100 short of the sidebar's leaves 50 at the right as
        // well.
        EXPECT_DOUBLE_EQ(line.width(), sidebar->width() - 100) << i;
    }
}

// A row stands as high as its symbol's line with 10 above and below (the
// hero picture's row as its 22 points); the chosen row draws its symbol
// heavier, bold on the swipe game's row; and the rows scroll without a bar
// or edge lines, even where they do not all fit.
TEST_F(ShellTest, SidebarRowsFollowTheirSymbolsAndScrollWithoutABar)
{
    load(true);
    for (int tab : {0, 1, 2, 4, 11, 12, 5, 9, 10, 8, 6, 7, 14})
        EXPECT_DOUBLE_EQ(find<QQuickItem>(QString("sidebarRow_%1").arg(tab))->height(), 38) << tab;
    // 22 points with 10 above and below give 42; the 38 of the other rows leaves 18 for the
    // symbol's line.
    EXPECT_DOUBLE_EQ(find<QQuickItem>("sidebarRow_13")->height(), 42);

    // The symbols are looked up inside their own row, since the name rowSymbol is the same from
    // row to row.
    const auto weight = [&](int tab) {
        return find("rowSymbol", find(QString("sidebarRow_%1").arg(tab)))->property("weight").toInt();
    };
    content->setProperty("selectedTab", 2);
    kvtest::drainEvents();
    EXPECT_EQ(weight(2), QFont::DemiBold);
    EXPECT_EQ(weight(4), QFont::Normal);
    EXPECT_EQ(weight(11), QFont::Normal);
    // Moving the choice checks both sides of it: the new row turns bold, and the row just left
    // must fall back to the normal weight.
    content->setProperty("selectedTab", 11);
    kvtest::drainEvents();
    EXPECT_EQ(weight(11), QFont::Bold);
    EXPECT_EQ(weight(2), QFont::Normal);

    // A window short enough that the rows overflow their list.
    quickWindow()->setMinimumSize(QSize(600, 400));
    // The minimum size is lowered first, lest a larger minimum keep the window from getting this
    // short.
    quickWindow()->resize(1280, 560);
    auto* list = find<QQuickItem>("sidebarList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::waitUntil([&] { return list->property("contentHeight").toReal() > list->height(); }));
    // Scrolled part of the way, so that a bar or line drawn only while rows are hidden above the
    // top edge would be there to find.
    list->setProperty("contentY", 40);
    kvtest::drainEvents();
    auto* sidebar = find<QQuickItem>("sidebar");
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // A hidden item hides its children too, so the whole branch can be left out: only what is
        // drawn matters here.
        if (!item->isVisible())
            return;
        // The class name is searched, not compared, because a type defined in QML carries a
        // generated suffix and a C++ one a prefix.
        const QString kind = item->metaObject()->className();
        EXPECT_FALSE(kind.contains("ScrollBar") || kind.contains("ScrollIndicator")) << kind.toStdString();
        // A hairline across the list's width at its top or bottom edge.
        const QRectF r = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        // Both tests must hold: at most 1 high, and as wide as the list to within a point. A thin
        // line set in from the sides is therefore not taken for an edge line, while a full-width
        // item of height 0 at an edge would be.
        const bool hairline = item->height() <= 1 && qAbs(r.width() - list->width()) < 1;
        EXPECT_FALSE(hairline && (qAbs(r.top()) < 1 || qAbs(r.bottom() - list->height()) < 1))
            << "a line along the list's edge at " << r.top();
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(sidebar);
}

// The cards and the Settings button stand the standard 16 points in from
// the sidebar's edges and foot.
TEST_F(ShellTest, BottomAreaKeepsTheStandardMargin)
{
    load(true);
    auto* sidebar = find<QQuickItem>("sidebar");
    auto* card = find<QQuickItem>("diskUsageCompact");
    auto* settings = find<QQuickItem>("settingsButton");
    ASSERT_TRUE(sidebar && card && settings);
    // Both rectangles are in the sidebar's coordinates, so the left margin is read directly and
    // the right and bottom ones as the sidebar's size less the far edge.
    const QRectF c = card->mapRectToItem(sidebar, QRectF(0, 0, card->width(), card->height()));
    const QRectF s = settings->mapRectToItem(sidebar, QRectF(0, 0, settings->width(), settings->height()));
    EXPECT_DOUBLE_EQ(c.left(), 16);
    EXPECT_DOUBLE_EQ(sidebar->width() - c.right(), 16);
    EXPECT_DOUBLE_EQ(sidebar->height() - s.bottom(), 16);
}

TEST_F(ShellTest, TabNumbersChooseTheirScreens)
{
    load(true);
    // A built screen by its objectName, or a stand-in by the title it shows.
    const struct { int tab; const char* screen; } cases[] = {
        {0, "dashboardView"}, {3, "dashboardView"}, {16, "dashboardView"}, {-1, "dashboardView"},
        {1, "cleanupView"},   {5, "linkRegistryView"}, {8, "diskExplorerView"}, {10, "diskBreakdownView"},
        {2, "bigFileScannerView"}, {4, "duplicateScannerView"}, {6, "performanceView"}, {7, "appManagerView"},
        {9, "externalDrivesView"}, {11, "flickdeckView"},  {12, "systemHygieneView"}, {13, "importantItemsView"},
        {14, "debugJoystickView"}, {15, "importantItemsView"},
    };
    // Tabs 3, 16 and -1 have no screen of their own and must fall back to the dashboard, while 13
    // and 15 share one view.
    for (const auto& c : cases) {
        content->setProperty("selectedTab", c.tab);
        kvtest::drainEvents();
        // The item is read from the loader again for each tab, because a change of screen destroys
        // the one shown before and a kept pointer would dangle.
        auto* screen = find("screenLoader")->property("item").value<QObject*>();
        ASSERT_TRUE(screen) << c.tab;
        QObject* title = find(QStringLiteral("placeholderTitle"), screen);
        const QString shown = title ? title->property("text").toString() : screen->objectName();
        EXPECT_EQ(shown, QString::fromUtf8(c.screen)) << c.tab;
    }
}

TEST_F(ShellTest, SidebarAndTabSwitchReadTheScreenTable)
{
    load(true);
    for (const kv::ScreenEntry& e : kv::Screens::all()) {
        // The row drawn for the screen, if it has one.
        QObject* row = find(QString("sidebarRow_%1").arg(e.tab));
        // Compared in both directions: a screen marked as having no row must not have one drawn
        // either.
        EXPECT_EQ(row != nullptr, e.hasRow) << e.tab;
        if (row) {
            EXPECT_EQ(row->property("title").toString(), e.title) << e.tab;
            EXPECT_EQ(row->property("symbol").toString(), e.symbol) << e.tab;
        }
        // The screen the root view shows for its tab: the table's view.
        content->setProperty("selectedTab", e.tab);
        kvtest::drainEvents();
        auto* screen = find("screenLoader")->property("item").value<QObject*>();
        ASSERT_TRUE(screen) << e.tab;
        QString view = e.view;
        // The table holds the type's name and the screen's objectName is the same with a small
        // first letter: ImportantItemsView becomes importantItemsView. The view's name must not be
        // empty, as its first letter is indexed.
        view[0] = view[0].toLower();
        EXPECT_EQ(screen->objectName(), view) << e.tab;
        // Two entries lead to this view, so its name cannot tell them apart. The flag does, and
        // must be on for the crypto entry alone.
        if (e.view == "ImportantItemsView")
            EXPECT_EQ(screen->property("cryptoModeEnabled").toBool(), e.screen == kv::Screen::importantItemsCrypto);
    }
    // QML names the screens as the table does.
    QQmlComponent names(&engine);
    // A throwaway QML object, made in the window's own engine, reads the names from the QML side
    // and hands them back as properties. 3, 16 and -1 must give the dashboard's name, matching the
    // fallback of the tabs.
    names.setData("import QtQml\nimport Kestrelvault.Core\nQtObject {"
                  " property var tabs: [Screens.Dashboard, Screens.BigFiles, Screens.ImportantItemsCrypto]\n"
                  " property var shown: [Screens.nameFor(3), Screens.nameFor(16), Screens.nameFor(-1), Screens.nameFor(15)] }",
                  QUrl("qrc:/names.qml"));
    std::unique_ptr<QObject> o(names.create());
    // create() gives null when the text fails to compile, for example after a screen's name is
    // changed, and errorString() then says why.
    ASSERT_TRUE(o) << names.errorString().toStdString();
    EXPECT_EQ(o->property("tabs").toList(), (QVariantList{0, 2, 15}));
    EXPECT_EQ(o->property("shown").toStringList(),
              (QStringList{"dashboard", "dashboard", "dashboard", "importantItemsCrypto"}));
}

TEST_F(ShellTest, EditorLegendsFollowTheTabItWasOpenedOn)
{
    load(true);
    auto& kit = kv::PrivacyScreenshotKit::shared();
    // The joystick screen stands for those without a legend of their own: opening the editor there
    // picks the Dashboard one.
    const struct { kv::Screen screen; const char* type; } cases[] = {
        {kv::Screen::diskBreakdown, "Disk Breakdown"},
        {kv::Screen::joystick, "Dashboard"},
        {kv::Screen::importantItems, "Farsift\u2122"},
    };
    for (const auto& c : cases) {
        // Set to a value that none of the cases expects, so the type read after opening can only
        // have come from the tab. The tab is chosen before the editor opens, since opening is what
        // takes it over.
        kit.setSelectedScreenTypeRaw("App Manager");
        content->setProperty("selectedTab", kv::Screens::tab(c.screen));
        kit.setEditorOpen(true);
        EXPECT_EQ(kit.selectedScreenTypeRaw(), QString::fromUtf8(c.type));
        // A choice made in the editor stays when it closes.
        kit.setSelectedScreenTypeRaw("App Manager");
        kit.setEditorOpen(false);
        EXPECT_EQ(kit.selectedScreenTypeRaw(), "App Manager");
    }
}

TEST_F(ShellTest, LowerScreensPresentTheSheetsOfHigherOnesThatTheShellHandsIn)
{
    load(true);
    // Chooses the tab, lets pending events run and returns the screen now loaded. The pointer
    // holds only until the next call, which may replace that screen.
    auto screenAt = [&](int tab) {
        content->setProperty("selectedTab", tab);
        kvtest::drainEvents();
        return find("screenLoader")->property("item").value<QObject*>();
    };
    // System Junk's link action opens the move-and-link sheet on that one item.
    QObject* cleanup = screenAt(1);
    ASSERT_TRUE(cleanup);
    const QString item = home.writeFile("Downloads/big.iso", 1000);
    // Functions written in QML without types take their arguments as QVariant, so the call must
    // pass them as such to be matched.
    QMetaObject::invokeMethod(cleanup, "startLink", Q_ARG(QVariant, "id-1"), Q_ARG(QVariant, item));
    QObject* sheet = find("moveAndLinkSheet", cleanup);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    EXPECT_EQ(sheet->property("files").toStringList(), QStringList{item});
    // Waits until the sheet has stopped moving, so the saved picture does not catch it part of the
    // way in.
    EXPECT_TRUE(kvtest::waitForStill(sheet));
    kvtest::saveShot(quickWindow()->grabWindow(), "cleanup-link-sheet");
    QMetaObject::invokeMethod(sheet, "close");
    // Closing the sheet must also clear the path on the screen that opened it; this happens some
    // time after the call, hence the wait.
    EXPECT_TRUE(kvtest::waitUntil([&] { return cleanup->property("linkItemPath").toString().isEmpty(); }));

    // The hygiene screen is given the swipe review's service and view.
    QObject* hygiene = screenAt(12);
    ASSERT_TRUE(hygiene);
    EXPECT_TRUE(hygiene->property("flickdeckService").value<QObject*>());
    EXPECT_TRUE(hygiene->property("swipeReview").value<QObject*>());
}

TEST_F(ShellTest, ScreenshotKitOverlaysFollowItsFlags)
{
    kv::UserDefaults::standard().setValue("Kestrelvault_screenshotEnabled", true);
    load(true);
    auto& kit = kv::PrivacyScreenshotKit::shared();
    QObject* button = find("inAppCaptureButton");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->property("visible").toBool());

    // The editor and a capture under way hide the button; the editor covers the window.
    QObject* overlay = find("screenshotEditorOverlay");
    ASSERT_TRUE(overlay);
    kit.setEditorOpen(true);
    // The button must go at once, whereas the overlay's opacity is given time to reach 1.
    EXPECT_FALSE(button->property("visible").toBool());
    EXPECT_TRUE(kvtest::waitUntil([&] { return overlay->property("opacity").toDouble() == 1.0; }));
    kit.setEditorOpen(false);
    EXPECT_TRUE(button->property("visible").toBool());

    // Each cause is switched off again before the next is tried, so that the button's hiding can
    // be put down to one flag at a time.
    kit.setFlickdeckActive(true);
    EXPECT_FALSE(button->property("visible").toBool());
    kit.setFlickdeckActive(false);
    kv::UserDefaults::standard().setValue("Kestrelvault_screenshotEnabled", false);
    // The setting was written straight to the store, and this call has the kit take it up.
    kit.configureForApp();
    EXPECT_FALSE(button->property("visible").toBool());
}

TEST_F(ShellTest, SheetsOpenAndClose)
{
    load(true);
    click("settingsButton");
    EXPECT_TRUE(content->property("showSettings").toBool());
    EXPECT_TRUE(find("settingsSheet")->property("visible").toBool());
    // The wizard's re-run, confirmed, closes the sheet and brings the wizard back.
    QObject* sheetView = find("settingsSheet")->property("contentItem").value<QObject*>();
    click("rerunWizardButton", sheetView);
    // The accept button's name is shared between alerts, so it is looked up inside the one meant.
    click("alertAcceptButton", find("resetWizardAlert"));
    EXPECT_TRUE(kvtest::waitUntil([&] { return !content->property("showSettings").toBool(); }));
    // With true as the value for a missing key, this passes only if false was really stored.
    EXPECT_FALSE(kv::UserDefaults::standard().boolean("hasCompletedSetup", true));
    EXPECT_TRUE(find("setupWizardView"));
    // Writing the flag by hand brings the sidebar back without going through the wizard: the
    // window follows the stored value while it runs.
    kv::UserDefaults::standard().setValue("hasCompletedSetup", true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find("setupWizardView"); }));

    // "⚠️" is two code points but one character.
    kv::RavaVozuvService::shared().setDebugLog(QString::fromUtf8("\u26A0\uFE0F line one\nline two\n"));
    click("deepSearchLogButton");
    QObject* sheet = find("deepSearchDebugSheet");
    ASSERT_TRUE(sheet);
    // 1 for the sign, 1 for the space, 8 and a line break, then 8 and a line break make 20.
    // Counting code points would give 21.
    EXPECT_EQ(find("logLength")->property("text").toString(), "20 characters");
    // The footer and the log sit inside the sheet's panel, not below it.
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    // Positions are compared only after the sheet has opened and come to rest, as they may still
    // change until then.
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    auto* panel = sheet->property("background").value<QQuickItem*>();
    for (const char* name : {"copyLogButton", "debugLogText"}) {
        auto* part = find<QQuickItem>(name);
        ASSERT_TRUE(part) << name;
        const QRectF r = part->mapRectToItem(panel, QRectF(0, 0, part->width(), part->height()));
        EXPECT_LE(r.bottom(), panel->height()) << name;
    }
    // Two short lines of text come nowhere near 300, so this height has to come from the layout
    // and not from the log's length.
    EXPECT_GE(find<QQuickItem>("debugLogText")->height(), 300.0);
    click("clearLogButton");
    EXPECT_TRUE(kv::RavaVozuvService::shared().debugLog().isEmpty());
    click("closeLogButton");
    // The sheet has to be gone from the window, not just hidden, for the lookup to find nothing.
    EXPECT_TRUE(kvtest::waitUntil([&] { return !find("deepSearchDebugSheet"); }));
    EXPECT_EQ(content->property("selectedTab").toInt(), 0);   // the log button is not a tab
}

TEST_F(ShellTest, EmptyTrashAsksFirst)
{
    home.writeFile(".local/share/Trash/files/old.bin", 4000);
    load(true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("emptyTrashButton") != nullptr; }));
    QObject* emptyButton = find("emptyTrashButton");
    // The row shows only after the Trash has been measured, which runs on its own time, so the
    // wait is given a longer limit.
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("trashRow")->property("visible").toBool(); }, 20000));
    // What lands in the Trash after the card was measured is named too.
    home.writeFile(".local/share/Trash/files/newer.bin", 2'000'000);
    click("emptyTrashButton");
    QObject* alert = find("emptyTrashAlert");
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("visible").toBool(); }, 20000));
    // Both files must be in the sum below: old.bin alone is 4 KB, while 2,004,000 bytes round to 2
    // MB.
    EXPECT_EQ(alert->property("title").toString(), "⚠️ Permanently Delete All Trash?");
    // 4,000 + 2,000,000 bytes.
    EXPECT_TRUE(alert->property("message").toString().startsWith("This will PERMANENTLY DELETE 2 MB of files."))
        << alert->property("message").toString().toStdString();
    // Checked before any answer is given, as asking must not delete anything by itself.
    EXPECT_TRUE(QFile::exists(home.path() + "/.local/share/Trash/files/old.bin"));
    // The signal is raised directly instead of by a click, so it is the handler's response to a
    // refusal that is tested.
    QMetaObject::invokeMethod(alert, "rejected");
    QMetaObject::invokeMethod(alert, "close");
    QTest::qWait(50);   // proves that nothing happens: Cancel deletes nothing
    EXPECT_TRUE(QFile::exists(home.path() + "/.local/share/Trash/files/old.bin"));
}

TEST_F(ShellTest, WhatTheStartUpRecoveryDidIsShownOnceInOneAlert)
{
    // Set before load, since the alert is to come up by itself once the window is there.
    kv::RecoveryNotice::shared().setLines({"“Album” was moved to /media/usb/Album and linked; its move had been cut short.",
                                           "“clip.mov” is in its place as before."});
    load(true);
    QObject* alert = nullptr;
    // The alert may not exist yet, so each try looks it up again, and the test for null comes
    // before its property is read.
    ASSERT_TRUE(kvtest::waitUntil([&] { return (alert = find("recoveryAlert")) && alert->property("visible").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), "Recovered After an Interruption");
    EXPECT_TRUE(alert->property("message").toString().contains("“clip.mov” is in its place"));
    click("alertAcceptButton", alert);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    // Accepting empties the notice itself, which is what keeps the alert from coming up a second
    // time.
    EXPECT_TRUE(kv::RecoveryNotice::shared().message().isEmpty());
}

TEST_F(ShellTest, SessionCardShowsTheFreedBytes)
{
    // The counts are shared by the whole process: they are cleared here so the sums start from
    // zero, and again at the end so later tests do not inherit them.
    kv::SessionStatsService::shared().resetSession();
    kv::SessionStatsService::shared().recordFileTrashed(1'500'000);
    load(true);
    // The figure stands at once when the card appears, then counts up.
    EXPECT_EQ(find("sessionFreedText")->property("text").toString(), "1.5 MB");
    kv::SessionStatsService::shared().recordFileMoved(2'000'000, true);
    // The figure passes through values between 1.5 and 3.5 MB on its way, so the test waits for
    // the final sum. One file trashed and one moved make the 2 items.
    EXPECT_TRUE(kvtest::waitUntil([&] { return find("sessionFreedText")->property("text").toString() == "3.5 MB"; }));
    EXPECT_EQ(find("sessionItemsText")->property("text").toString(), "2 items");
    kv::SessionStatsService::shared().resetSession();
}

TEST(FlowLayoutItem, PlacesRepeatedChips)
{
    // The types must be registered before the engine loads text that imports them.
    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlComponent c(&engine);
    c.setData("import QtQuick\nimport Kestrelvault.Core\n"
              "FlowLayout { width: 200; itemSpacing: 8\n"
              "  Repeater { model: 4; Rectangle { width: 60; height: 20 } } }",
              QUrl());
    std::unique_ptr<QObject> o(c.create());
    ASSERT_TRUE(o) << c.errorString().toStdString();
    QQuickWindow w;
    auto* flow = qobject_cast<QQuickItem*>(o.get());
    // This sets only the visual parent, which the item needs to be laid out and drawn; o still
    // owns it.
    flow->setParentItem(w.contentItem());
    w.show();
    // The chips are placed by the time a frame has been drawn, so their positions are not read
    // earlier.
    ASSERT_TRUE(kvtest::waitForFrame(&w));
    QList<QPointF> pos;
    // A Repeater puts its chips beside itself under the same parent and is a child item too, so it
    // is left out of the positions.
    for (QQuickItem* child : flow->childItems())
        if (!child->inherits("QQuickRepeater"))
            pos << child->position();
    // The third's spacing would end at 204, past the 200: it wraps.
    EXPECT_EQ(pos, (QList<QPointF>{{0, 0}, {68, 0}, {0, 28}, {68, 28}}));
    // Each row counts 20 and the 8 after it, the last row included: 2 times 28 is 56, not 48.
    EXPECT_EQ(flow->implicitHeight(), 56);
}

} // namespace
