// The window by keyboard alone: the sidebar's pinned Dashboard row and its
// disk card, the wizard's first button, and the screens that scroll, each
// reached with Tab, drawn with the focus ring and pressed with Return.
#include "Drives/ExternalDrivesViewModel.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Models/RavaVozuvCategory.h"
#include "Models/Screens.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QQuickItem>
#include <QSet>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FocusWindowTest : public kvtest::MainWindowTest {
protected:
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    }
    QString focusName(QQuickWindow* w = nullptr) const
    {
        QQuickItem* item = (w ? w : win)->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    // Whether `item` lies wholly in sight: inside every scroller that holds
    // it (each clips) and inside the window.
    static bool inSight(QQuickItem* item)
    {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QRectF seen(QPointF(0, 0), item->window()->size());
        for (QQuickItem* p = item->parentItem(); p; p = p->parentItem())
            if (p->clip())
                seen &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
        return r.top() >= seen.top() - 0.5 && r.bottom() <= seen.bottom() + 0.5 && r.left() >= seen.left() - 0.5
               && r.right() <= seen.right() + 0.5;
    }
    // Tab through `stops` stops of `w`: every one that lies inside
    // `scroller` must be in sight; the names of those that are not.
    // `inside` counts the different stops met there (the round may pass
    // them twice, depending on where the focus starts).
    QStringList stopsOutOfSight(QQuickWindow* w, QQuickItem* scroller, int stops, int* inside)
    {
        QStringList out;
        QSet<QQuickItem*> met;
        *inside = 0;
        for (int i = 0; i < stops; ++i) {
            QTest::keyClick(w, Qt::Key_Tab);
            QQuickItem* f = w->activeFocusItem();
            if (!f || !scroller->isAncestorOf(f))
                continue;
            met.insert(f);
            *inside = int(met.size());
            if (!inSight(f))
                out << f->objectName() + QStringLiteral(" at ") + QString::number(f->mapToScene({0, 0}).x())
                           + QStringLiteral(", ") + QString::number(f->mapToScene({0, 0}).y());
        }
        return out;
    }
};

// The pinned Dashboard row takes part in the arrow-key order like the rows
// below it: Up stops at it, Down leaves it for the next row, and the focus
// ring goes with the selection both ways, past a disabled row too.
TEST_F(FocusWindowTest, DashboardRowAnswersUpAndDown)
{
    open();
    // The window starts there, its ring held back until a key is pressed.
    QQuickItem* dashboard = kvtest::tabTo(win, "sidebarRow_0");
    ASSERT_TRUE(dashboard);
    ASSERT_EQ(content->property("selectedTab").toInt(), 0);
    QTest::keyClick(win, Qt::Key_Up);
    EXPECT_EQ(content->property("selectedTab").toInt(), 0);
    EXPECT_EQ(win->activeFocusItem(), dashboard);
    EXPECT_TRUE(kvtest::focusRingShown(dashboard));
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 13);
    EXPECT_EQ(focusName(), "sidebarRow_13");
    EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem()));
    kvtest::saveShot(win->grabWindow(), "focus-sidebar-row");
    // System Junk is disabled on an empty home: the arrows pass it and the
    // ring comes back on the row after it.
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 1);
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), 2);
    EXPECT_EQ(focusName(), "sidebarRow_2");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(win, Qt::Key_Up);
    EXPECT_EQ(content->property("selectedTab").toInt(), 0);
    EXPECT_EQ(focusName(), "sidebarRow_0");
    EXPECT_TRUE(kvtest::focusRingShown(dashboard));
}

// The disk card's refresh and Empty buttons show the ring and answer Return;
// Empty asks for the confirmation.
TEST_F(FocusWindowTest, DiskCardButtonsAnswerReturn)
{
    home.writeFile(".local/share/Trash/files/old.zip", 300'000);
    open();
    QObject* empty = find("emptyTrashButton");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(kvtest::waitUntil([&] { return qobject_cast<QQuickItem*>(empty)->isVisible(); }));
    for (const char* name : {"diskRefreshButton", "emptyTrashButton"}) {
        QQuickItem* button = kvtest::tabTo(win, name);
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(kvtest::focusRingShown(button)) << name;
        kvtest::saveShot(win->grabWindow(), QStringLiteral("focus-%1").arg(name));
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QTest::keyClick(win, Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 1) << name;
    }
    EXPECT_TRUE(kvtest::waitUntil([&] { return content->property("showEmptyTrashConfirm").toBool(); }));
}

// The Trash's "Empty" is drawn as a small word, but a click up to 44 x 24
// points around its middle presses it; a click past that does not.
TEST_F(FocusWindowTest, EmptyTrashTakesAClickAroundItsWord)
{
    home.writeFile(".local/share/Trash/files/old.zip", 300'000);
    open();
    auto* empty = find<QQuickItem>("emptyTrashButton");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(kvtest::waitUntil([&] { return empty->isVisible() && empty->isEnabled(); }));
    ASSERT_TRUE(kvtest::waitForStill(empty));
    ASSERT_LT(empty->width(), 40);
    ASSERT_LT(empty->height(), 20);
    const QPointF middle(empty->width() / 2, empty->height() / 2);
    const struct {
        QPointF offset;
        bool presses;
    } cases[] = {{{0, 0}, true},   {{-21, 0}, true},  {{21, 0}, true},   {{0, -11}, true},
                 {{0, 11}, true},  {{-21, -11}, true}, {{-25, 0}, false}, {{0, 14}, false}};
    for (const auto& c : cases) {
        QSignalSpy clicked(empty, SIGNAL(clicked()));
        const QPoint at = empty->mapToScene(middle + c.offset).toPoint();
        QTest::mouseClick(win, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(clicked.count(), c.presses ? 1 : 0) << c.offset.x() << "," << c.offset.y();
        if (clicked.count() == 0)
            continue;
        // The press asks first: the alert is answered with Cancel.
        QObject* alert = nullptr;
        ASSERT_TRUE(kvtest::waitUntil([&] { return (alert = find("emptyTrashAlert")) && alert->property("opened").toBool(); }));
        QMetaObject::invokeMethod(alert, "close");
        ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool() && empty->isEnabled(); }));
    }
}

// "Scan for Files" pressed by keys hands the focus to the first tile the
// scan filled, not on past the tiles.
TEST_F(FocusWindowTest, ScanForFilesByKeysFocusesTheFirstTile)
{
    home.writeFile("Desktop/holiday.jpg", 2000);
    home.writeFile("Documents/notes.txt", 2000);
    open();
    showTab(kv::Screens::tab(kv::Screen::systemHygiene));
    ASSERT_TRUE(kvtest::tabTo(win, "scanForFilesButton"));
    QTest::keyClick(win, Qt::Key_Return);
    // The tiles in the order they are drawn and tabbed through; the first
    // one the scan fills.
    QQuickItem* first = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        auto* anyTile = find<QQuickItem>("tile_" + kv::rawValue(kv::RavaVozuvCategory::images));
        for (QQuickItem* tile : anyTile ? anyTile->parentItem()->childItems() : QList<QQuickItem*>())
            if (!first && tile->objectName().startsWith("tile_") && tile->isVisible() && tile->isEnabled())
                first = tile;
        return first != nullptr;
    }, 20000)) << "the scan filled no tile";
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->activeFocusItem() == first; })) << focusName().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(first));
}

// The wizard opens with the focus on Get Started: the ring says so, and
// Return goes on to the next step.
TEST_F(FocusWindowTest, GetStartedShowsItHoldsTheFocus)
{
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 0);
    open(false);
    QQuickItem* start = find<QQuickItem>("getStartedButton");
    ASSERT_TRUE(start);
    ASSERT_TRUE(kvtest::waitUntil([&] { return start->hasActiveFocus(); }));
    EXPECT_TRUE(kvtest::focusRingShown(start));
    kvtest::saveShot(win->grabWindow(), "focus-get-started");
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return kv::UserDefaults::standard().integer("wizardCurrentStep", 0) > 0; }));
}

// Tab on the screens that hold more than the window shows: every control
// that takes the focus is scrolled into sight.
TEST_F(FocusWindowTest, ScrollingScreensFollowTheFocus)
{
    open();
    window->setProperty("roomHeight", 654);
    win->resize(1280, 654);
    ASSERT_TRUE(kvtest::waitForStill(win->contentItem()));
    int inside = 0;
    for (const auto& [tab, scrollerName] : {std::pair{6, "performanceScroll"}, std::pair{14, "joystickScroller"}}) {
        showTab(tab);
        auto* scroller = find<QQuickItem>(scrollerName);
        ASSERT_TRUE(scroller) << scrollerName;
        EXPECT_EQ(stopsOutOfSight(win, scroller, 80, &inside), QStringList()) << scrollerName;
        EXPECT_GT(inside, 0) << scrollerName;
    }
    // The joystick's Left Hand Mode switch flips with Return.
    QQuickItem* leftHand = kvtest::tabTo(win, "leftHandSwitch");
    ASSERT_TRUE(leftHand);
    EXPECT_TRUE(kvtest::focusRingShown(leftHand));
    EXPECT_TRUE(inSight(leftHand));
    ASSERT_TRUE(kvtest::waitForStill(win->contentItem()));
    kvtest::saveShot(win->grabWindow(), "focus-left-hand-switch");
    const bool was = leftHand->property("checked").toBool();
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_NE(leftHand->property("checked").toBool(), was);

    // The settings window's General tab, past Demo Mode to its last switch.
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    settings->resize(settings->width(), 560);
    ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));
    auto* general = qobject_cast<QQuickItem*>(kvtest::findByName(settings, "generalTab"));
    ASSERT_TRUE(general);
    EXPECT_EQ(stopsOutOfSight(settings, general, 60, &inside), QStringList());
    EXPECT_TRUE(kvtest::tabTo(settings, "showDeveloperFilesSwitch", 60));
    QQuickItem* last = settings->activeFocusItem();
    ASSERT_TRUE(last);
    EXPECT_TRUE(inSight(last));
    kvtest::saveShot(settings->grabWindow(), "focus-settings-last-switch");
    QTest::keyClick(settings, Qt::Key_Escape);
}

// The drive lists follow Tab: External Drives' cards in both window sizes,
// and the finder's drive chips, which scroll sideways before a scan.
TEST_F(FocusWindowTest, DriveListsFollowTheFocus)
{
    open();
    showTab(kv::Screens::tab(kv::Screen::externalDrives));
    auto* drives = find<QQuickItem>("externalDrivesView")->findChild<kv::ExternalDrivesViewModel*>();
    ASSERT_TRUE(drives);
    drives->setLister([] {
        QList<kv::DriveInfo> out;
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("Drive %1").arg(i);
            out << kv::DriveInfo{"/media/u/" + name, name, "/media/u/" + name, 64'000'000'000, 8'000'000'000, true, true};
        }
        return out;
    });
    drives->refreshDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !drives->isScanning() && drives->driveCount() == 6; }));
    auto* list = find<QQuickItem>("drivesList");
    for (const QSize size : {QSize(1366 - 60, 768 - 60), QSize(1280, 654)}) {
        window->setProperty("roomHeight", size.height());
        win->resize(size);
        ASSERT_TRUE(kvtest::waitForStill(win->contentItem()));
        int inside = 0;
        EXPECT_EQ(stopsOutOfSight(win, list, 30, &inside), QStringList()) << size.height();
        EXPECT_EQ(inside, 6) << size.height();
    }

    // Six drives of long names need more than the chips' 400 points.
    showTab(kv::Screens::tab(kv::Screen::importantItems));
    auto* finder = find<QQuickItem>("importantItemsView")->property("viewModel").value<kv::ImportantItemsViewModel*>();
    ASSERT_TRUE(finder);
    finder->setDriveSource([] {
        QList<kv::FinderDrive> out{{"Startup Disk", "/", true, 500'000'000'000}};
        for (int i = 1; i <= 5; ++i)
            out << kv::FinderDrive{QStringLiteral("Archive Drive Number %1").arg(i), QStringLiteral("/media/u/a%1").arg(i), false,
                                   64'000'000'000};
        return out;
    });
    finder->drives()->discoverDrives();
    finder->setAuthenticator(std::make_shared<kvtest::FakeAuthenticator>());
    ASSERT_TRUE(kvtest::tabTo(win, "vaultConfirmButton"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return focusName() == "ownerPasswordField"; }));
    QTest::keyClick(win, Qt::Key_S);
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find<QQuickItem>("privacyConsentOverlay")->isVisible(); }));
    auto* chips = find<QQuickItem>("driveChipScroller");
    ASSERT_TRUE(chips);
    ASSERT_TRUE(kvtest::waitForStill(chips));
    ASSERT_GT(chips->property("contentWidth").toReal(), chips->width() + 100) << "the chips must overflow";
    int inside = 0;
    EXPECT_EQ(stopsOutOfSight(win, chips, 40, &inside), QStringList());
    EXPECT_EQ(inside, 6);
    // The row says it holds more: its scroll bar stays shown.
    auto* bar = find<QQuickItem>("driveChipScrollBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible() && bar->opacity() > 0 && bar->height() > 0);
}

} // namespace
