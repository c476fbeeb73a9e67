/*
 * Drives the real QML window through the drive cards, the Storage tab of the settings and the
 * recovery sheet, checking what a user would see and be able to do. Tests put state in from
 * outside (defaults, the link registry file, loop drives, folders in a temporary home), load or
 * open the window, then find objects by name and read their properties. The QML side reacts
 * through the event loop, so many checks poll for a result instead of reading it straight after
 * the action. Colour, glow and legibility are judged from grabbed images, which have to be taken
 * once the screen is still. Defaults, DriveManager and LinkService are shared objects, so the
 * order matters: state that a screen starts from is written before the window comes up.
 */
#include "Demo/DemoMode.h"
#include "Drives/DriveManager.h"
#include "Linking/LinkService.h"
#include "Platform/UserDefaults.h"
#include "support/LoopDrive.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"
#include "Platform/SettingsKeys.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QDir>
#include <QFile>
#include <QColor>
#include <QImage>
#include <QUuid>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using kv::UserDefaults;

namespace {

// Fixture for the tests here. Its lookups tolerate missing objects, and the two navigation
// helpers, demoDrivesWith() and storageTab(), return null when their screen does not come, so a
// test has to assert on the result before using it.
class DrivesScreens : public kvtest::MainWindowTest {
protected:
    // The demo setting lives in the shared defaults and would outlast the test that switched it on
    // through demoDrivesWith(). It is put back before the base class tears down, and writing "off"
    // is harmless for tests that never changed it.
    void TearDown() override
    {
        UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
        MainWindowTest::TearDown();
    }
    // A missing object yields "<missing name>" rather than a crash or an empty string, so a failed
    // comparison says which object was not found.
    QString text(const QString& name, QObject* within = nullptr) const
    {
        QObject* o = find(name, within);
        return o ? o->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // False means hidden or not there at all, so EXPECT_FALSE(shown(...)) also passes when the
    // object was never created. For a Quick item the visible property takes its parents into
    // account: an item inside a hidden parent counts as not shown.
    bool shown(const QString& name, QObject* within = nullptr) const
    {
        QObject* o = find(name, within);
        return o && o->property("visible").toBool();
    }
    // Unreadable texts below `root`; titles of buttons that are disabled on
    // purpose are the shared button's concern and left out.
    QStringList unreadable(QObject* root, const QStringList& disabledTitles = {})
    {
        // A grab taken in mid-animation would measure half-faded colours. The single entry
        // returned here makes the callers' comparison with an empty list fail with a readable
        // reason.
        if (!kvtest::waitForStill(root))
            return {QStringLiteral("still moving")};
        // The grab covers the whole window as it is drawn now, so `root` has to be scrolled into
        // view beforehand; see scrollTo().
        const QImage grab = quickWindow()->grabWindow();
        QStringList out = kvtest::unreadableTexts(qobject_cast<QQuickItem*>(root), grab);
        // A title is matched only as a whole after ": ", either at the end of the line or followed
        // by " (". For "Start Migration", a line ending in ": Start Migration" is dropped, while
        // one ending in ": Start Migration now" is kept.
        out.removeIf([&](const QString& line) {
            for (const QString& t : disabledTitles)
                if (line.endsWith(QStringLiteral(": ") + t) || line.contains(QStringLiteral(": ") + t + QStringLiteral(" (")))
                    return true;
            return false;
        });
        return out;
    }
    // Scrolls the ScrollView `view` until `item` starts at its top (or the end).
    static void scrollTo(QObject* view, QQuickItem* item)
    {
        // A ScrollView's contentItem is its Flickable, and that one's contentItem is the surface
        // that moves. Mapping the item onto the moving surface gives a position that does not
        // depend on how far the page is scrolled already.
        auto* flick = view->property("contentItem").value<QQuickItem*>();
        auto* inner = flick->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(inner, QPointF()).y();
        // The furthest contentY that leaves no gap below the content. With content 1000 high in a
        // view of 400 this is 600, so an item at 700 scrolls to 600 and one at 300 to 300. Content
        // shorter than the view makes it negative, and the outer max then keeps contentY at 0.
        const qreal last = flick->property("contentHeight").toReal() - flick->height();
        flick->setProperty("contentY", std::max<qreal>(0, std::min(top, last)));
        kvtest::drainEvents();
    }
    // The drives screen showing the demo's drives, once the card of the
    // drive called `drive` is there; null when it never comes.
    QObject* demoDrivesWith(const QString& drive)
    {
        load(true);
        // A fatal assertion inside load() only returns from load() itself, so the failure has to
        // be asked for here before `content` is used.
        if (HasFatalFailure())
            return nullptr;
        UserDefaults::standard().setValue(kv::SettingsKeys::demoModeTypeRaw, QStringLiteral("silicon"));
        content->setProperty("selectedTab", 9);
        QObject* screen = find("externalDrivesView");
        // The cards arrive some time after the tab is chosen, so the card is polled for, while the
        // screen itself is expected at once.
        if (!screen || !kvtest::waitUntil([&] { return find("driveCard_" + drive, screen) != nullptr; }))
            return nullptr;
        return screen;
    }
    // Opens the settings and switches to their Storage segment. Returns null if the settings or
    // the tab never appear.
    QObject* storageTab()
    {
        content->setProperty("showSettings", true);
        if (!kvtest::waitUntil([&] { return find("settingsView") != nullptr; }))
            return nullptr;
        QObject* view = find("settingsView");
        // Emits the segment's clicked signal directly, with no mouse event, so the handler runs
        // wherever the segment happens to be drawn.
        QMetaObject::invokeMethod(find("segment_1", find("settingsTabs", view)), "clicked");
        // The result of the wait can be ignored: after a timeout the lookup below finds nothing
        // and returns null.
        kvtest::waitUntil([&] { return find("storageTab", view) != nullptr; });
        return find("storageTab", view);
    }
};

TEST_F(DrivesScreens, DemoDrivesShowAsCardsInTheirOwnOrder)
{
    QObject* screen = demoDrivesWith(QStringLiteral("Backup HDD"));
    ASSERT_TRUE(screen);
    auto* first = qobject_cast<QQuickItem*>(find("driveCard_Samsung T7", screen));
    auto* second = qobject_cast<QQuickItem*>(find("driveCard_Backup HDD", screen));
    ASSERT_TRUE(first && second);
    // Polled because the cards get their final positions only once the list has been laid out. By
    // the alphabet "Backup HDD" would come first, so this order cannot come from sorting by name.
    EXPECT_TRUE(kvtest::waitUntil([&] { return first->mapToScene({}).y() < second->mapToScene({}).y(); }))
        << "the fixed order, not the alphabet";
    EXPECT_EQ(text("freeText", first), QStringLiteral("847 GB"));
    EXPECT_EQ(text("writableText", first), QStringLiteral("Writable"));
    EXPECT_FALSE(shown("linkedCapsule", second));
    EXPECT_FALSE(shown("toggleFilesButton", second)) << "no links, no files button";
    EXPECT_EQ(unreadable(find("drivesList", screen)), QStringList());
}

// The card's gray texts (path, "free of ...") are the platform's gray lifted
// only as far as they must be to read on the card, not a fixed lighter gray.
TEST_F(DrivesScreens, TheCardsGrayTextsAreLiftedOnlyAsFarAsTheyMustBe)
{
    QObject* screen = demoDrivesWith(QStringLiteral("Samsung T7"));
    ASSERT_TRUE(screen);
    auto* card = qobject_cast<QQuickItem*>(find("driveCard_Samsung T7", screen));
    ASSERT_TRUE(card && kvtest::waitForStill(card));
    const QImage grab = quickWindow()->grabWindow();
    // Item coordinates are logical while the grab is in device pixels. At a ratio of 2, a label
    // corner at (100, 50) is found at (200, 100) in the image.
    const qreal dpr = quickWindow()->devicePixelRatio();
    const QColor gray("#8E8E93");
    for (const char* name : {"pathText", "totalText"}) {
        SCOPED_TRACE(name);
        auto* label = qobject_cast<QQuickItem*>(find(name, card));
        ASSERT_TRUE(label);
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        const kvtest::TextColours drawn = kvtest::textColours(
            grab, QRect((box.topLeft() * dpr).toPoint(), (box.bottomRight() * dpr).toPoint()));
        // Compared by name, that is as 8-bit hex colours, so the finer precision of fromRgbF()
        // does not matter.
        EXPECT_EQ(drawn.background.name(), QColor::fromRgbF(0.16, 0.16, 0.16).name()) << "the card's own gray";
        // `given` is the colour the label asks for, `drawn.ink` the one measured in the image. The
        // checks below hold the first to the contrast rule and the second to the first.
        const QColor given = label->property("color").value<QColor>();
        // On this card the gray misses 4.5:1 by a hair, so it is lifted by a
        // step or two, and no further.
        EXPECT_LT(kvtest::contrastRatio(gray, drawn.background), 4.5);
        EXPECT_GE(kvtest::contrastRatio(given, drawn.background), 4.5) << given.name().toStdString();
        // Red stands for the whole gray here. #8E is 142, so the lifted colour may reach 147 at
        // most; a fixed lighter gray would fail.
        EXPECT_LE(given.red(), gray.red() + 5) << given.name().toStdString();
        // Never drawn lighter than that colour.
        EXPECT_LE(drawn.ink.red(), given.red() + 1) << drawn.ink.name().toStdString();
        // Smoothed glyph edges mix with the dark card, so the measured ink may be darker than the
        // colour asked for, but not below 142 - 24 = 118.
        EXPECT_GE(drawn.ink.red(), gray.red() - 24) << drawn.ink.name().toStdString();
    }
}

// Under the pointer a card glows blue beyond its edge, and its icon tile's
// gradient runs from corner to corner.
TEST_F(DrivesScreens, AHoveredCardGlowsAndItsTileRunsDiagonally)
{
    QObject* screen = demoDrivesWith(QStringLiteral("Samsung T7"));
    ASSERT_TRUE(screen);
    auto* card = qobject_cast<QQuickItem*>(find("driveCard_Samsung T7", screen));
    auto* tile = qobject_cast<QQuickItem*>(find("driveIconTile", card));
    ASSERT_TRUE(card && tile);
    // Parks the pointer in the window's corner, away from the card, so that `before` shows it
    // without hover.
    QTest::mouseMove(quickWindow(), QPoint(2, 2));
    ASSERT_TRUE(kvtest::waitForStill(screen));  // the cards' list settles
    // Three units left of the card at half its height. The point lies outside the card, so a
    // change of colour there can only come from something drawn beyond the edge. It is computed
    // once and used in both images, which relies on the card staying where it is.
    const QPoint beside = card->mapToScene(QPointF(-3, card->height() / 2)).toPoint();
    const QImage before = quickWindow()->grabWindow();

    // The tile: the two off-diagonal corners alike, the two diagonal ones apart.
    const auto at = [&](const QImage& shot, qreal x, qreal y) { return QColor(shot.pixel(tile->mapToScene(QPointF(x, y)).toPoint())); };
    // Sum of the differences of the three channels, from 0 for equal colours to 765 for black
    // against white. For example (10, 20, 30) and (20, 20, 50) are 30 apart.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const qreal w = tile->width(), h = tile->height();
    // Samples lie 7 units inside the corners. Along a gradient from top left to bottom right these
    // two corners are both about halfway and nearly match; a vertical or horizontal gradient would
    // set them apart. The next check makes sure there is a gradient at all, as a flat tile would
    // pass this one.
    EXPECT_LT(distance(at(before, w - 7, 7), at(before, 7, h - 7)), 24) << "top right and bottom left";
    EXPECT_GT(distance(at(before, 7, 7), at(before, w - 7, h - 7)), 80) << "top left and bottom right";

    QTest::mouseMove(quickWindow(), card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
    // Hover reaches the card through the event loop. The shadow turning visible is only the start,
    // so the wait for stillness after it lets the glow reach its full strength before the grab.
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("hoverShadow", card)->property("visible").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(screen));
    const QImage after = quickWindow()->grabWindow();
    kvtest::saveShot(after, "drive-card-hovered");
    const QColor was(before.pixel(beside)), now(after.pixel(beside));
    EXPECT_GT(now.blue() - was.blue(), 8) << "beside the card: " << was.name().toStdString() << " then " << now.name().toStdString();
}

TEST_F(DrivesScreens, AnAttachedDriveShowsItsLinkedFilesOnDemand)
{
    const QString label = QStringLiteral("Archive");
    kvtest::LoopDrive drive(label);
    REQUIRE_LOOP_DRIVE(drive);
    QDir().mkpath(drive.path() + "/LF");
    // Three records of 2,000,000 bytes whose destinations lie on the loop drive. They exist in the
    // registry only; no file f0 to f2 is created. Their sum of 6,000,000 bytes is the "6 MB"
    // expected below, in decimal megabytes.
    QList<kv::LinkedFile> rows;
    for (int i = 0; i < 3; ++i)
        rows << kv::LinkedFile{QUuid::createUuid(), home.path() + QString("/f%1").arg(i),
                               drive.path() + QString("/LF/f%1").arg(i), QString("f%1").arg(i), 2'000'000};
    QFile f(kv::LinkRegistryStore::path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kv::encodeRegistry(rows));
    // Closing flushes the buffered data, so loadRegistry() finds the complete list on disk. Both
    // happen before the window loads, so the card can count its links from the start.
    f.close();
    kv::LinkService::shared().loadRegistry();
    load(true);
    content->setProperty("selectedTab", 9);
    QObject* screen = find("externalDrivesView");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("driveCard_" + label, screen) != nullptr; }));
    // A QPointer turns null if the list rebuilds its cards, where a plain pointer would dangle.
    const QPointer<QObject> card = find("driveCard_" + label, screen);
    EXPECT_EQ(text("writableText", card), QStringLiteral("Writable"));
    ASSERT_TRUE(shown("linkedCapsule", card));
    EXPECT_FALSE(shown("linkedFilesSection", card));
    click("toggleFilesButton", card);
    EXPECT_TRUE(shown("linkedFilesSection", card));
    EXPECT_EQ(text("linkedTotalText", card), QStringLiteral("6 MB"));
    EXPECT_EQ(text("buttonTitle", find("toggleFilesButton", card)), QStringLiteral("Hide Files"));
    EXPECT_EQ(unreadable(card), QStringList());

    // The shared LinkService outlives this test. An empty list is written and then loaded, since
    // changing the file alone would leave the three records in its memory.
    f.open(QIODevice::WriteOnly);
    f.write("[]");
    f.close();
    kv::LinkService::shared().loadRegistry();
}

TEST_F(DrivesScreens, StorageTabShowsTheTargetTidyloomRoutingAndAsksBeforeReverting)
{
    load(true);
    QObject* tab = storageTab();
    ASSERT_TRUE(tab);
    // Starts from defaults without a target: no path, no button to migrate from it, and "Default"
    // as the routing of each category.
    EXPECT_EQ(text("targetPathText", tab), QStringLiteral("No Target Selected"));
    EXPECT_FALSE(shown("migrateDataButton", tab));
    for (const char* category : {"Music", "Movies", "Documents", "Developer", "Images", "Other"})
        EXPECT_EQ(text("routingTarget", find(QString("routingRow_") + category, tab)), QStringLiteral("Default"))
            << category;
    EXPECT_FALSE(find("archiveOldFilesButton", tab)->property("enabled").toBool());
    // Each section once it is scrolled into view.
    for (const char* section : {"targetSection", "tidyloomSection", "routingSection", "recoverySection", "dangerSection"}) {
        auto* item = qobject_cast<QQuickItem*>(find(section, tab));
        ASSERT_TRUE(item) << section;
        // unreadable() judges a picture of the window, so a section further down has to be brought
        // into it first.
        scrollTo(tab, item);
        EXPECT_EQ(unreadable(item, {"Archive Old Files..."}), QStringList()) << section;
    }

    // Only the setting changes; the test does not create this folder. The open tab has to follow
    // the new value without being reopened.
    UserDefaults::standard().setValue("tetherfoldTarget", QStringLiteral("/media/u/Drive/Kestrelvault_LinkedFiles"));
    // A timeout is not checked here because the comparison that follows fails with the text that
    // was actually shown.
    kvtest::waitUntil([&] { return text("targetPathText", tab) == QStringLiteral("/media/u/Drive/Kestrelvault_LinkedFiles"); });
    EXPECT_EQ(text("targetPathText", tab), QStringLiteral("/media/u/Drive/Kestrelvault_LinkedFiles"));
    EXPECT_TRUE(shown("migrateDataButton", tab));

    EXPECT_TRUE(shown("tidyloomFrequencyPicker", tab));
    QObject* tidy = find("tidyloomEnabledSwitch", tab);
    QMetaObject::invokeMethod(tidy, "toggle");
    // toggle() called from code changes the switch but does not emit toggled, which Qt Quick
    // Controls reserves for a user's action. The signal is sent by hand so that its handler stores
    // the new value.
    QMetaObject::invokeMethod(tidy, "toggled");
    // The fallback passed is true, so false can only come from a value that was really written.
    kvtest::waitUntil([&] { return !UserDefaults::standard().boolean("tidyloomEnabled", true); });
    EXPECT_FALSE(UserDefaults::standard().boolean("tidyloomEnabled", true));
    EXPECT_FALSE(shown("tidyloomFrequencyPicker", tab));

    click("revertAllButton", tab);
    QObject* confirm = find("revertConfirmation", tab);
    // The first click may only open the question. The test then cancels, so nothing is reverted.
    ASSERT_TRUE(confirm->property("visible").toBool());
    click("alertCancelButton", confirm);
    EXPECT_FALSE(confirm->property("visible").toBool());

    click("migrateDataButton", tab);
    QObject* wizard = find("migrationWizardView");
    ASSERT_TRUE(wizard);
    EXPECT_EQ(text("migrationSource", wizard), QStringLiteral("/media/u/Drive/Kestrelvault_LinkedFiles"));
    EXPECT_EQ(text("migrationDestination", wizard), QStringLiteral("Select new drive..."));
    // The source is filled in from the target, but without a destination the migration cannot
    // start. The disabled button's title is therefore left out of the legibility check below.
    EXPECT_FALSE(find("startMigrationButton", wizard)->property("enabled").toBool());
    EXPECT_EQ(unreadable(wizard, {"Start Migration"}), QStringList());
    click("migrationCancelButton", wizard);
    EXPECT_TRUE(kvtest::waitUntil([&] { return !find("migrationSheet", tab)->property("visible").toBool(); }));
}

// "Ready for Migration" only while the target folder is there: a folder
// that is gone, or a file at its name, says so instead.
TEST_F(DrivesScreens, StorageTabSaysWhyTheTargetIsNotReady)
{
    const QString target = home.mkdir("Archive/Kestrelvault_LinkedFiles");
    UserDefaults::standard().setValue("tetherfoldTarget", target);
    load(true);
    QObject* tab = storageTab();
    ASSERT_TRUE(tab);
    // Waits for the wanted text, then reads text and visibility again. The right words in a hidden
    // label do not count, and a timeout simply gives false.
    const auto statusIs = [&](const QString& want) {
        kvtest::waitUntil([&] { return text("targetStatusText", tab) == want; });
        return text("targetStatusText", tab) == want && shown("targetStatusText", tab);
    };
    EXPECT_TRUE(statusIs("Ready for Migration"));
    ASSERT_TRUE(QDir(target).removeRecursively());
    const QString elsewhere = home.mkdir("Elsewhere");
    // Deleting the folder leaves the setting as it was. Moving the target to another folder and
    // back gives the tab a changed value to react to, and the check in between shows that it had
    // left the old one.
    UserDefaults::standard().setValue("tetherfoldTarget", elsewhere);
    EXPECT_TRUE(statusIs("Ready for Migration"));
    UserDefaults::standard().setValue("tetherfoldTarget", target);
    EXPECT_TRUE(statusIs("This folder no longer exists")) << text("targetStatusText", tab).toStdString();
    // The file takes the very path the folder had, which works only because the folder was removed
    // above. The path exists again, so a check for mere existence would wrongly call it ready.
    home.writeFile("Archive/Kestrelvault_LinkedFiles", "not a folder");
    UserDefaults::standard().setValue("tetherfoldTarget", elsewhere);
    UserDefaults::standard().setValue("tetherfoldTarget", target);
    EXPECT_TRUE(statusIs("This is not a folder")) << text("targetStatusText", tab).toStdString();
    UserDefaults::standard().setValue("tetherfoldTarget", QString());
    kvtest::waitUntil([&] { return !shown("targetStatusText", tab); });
    EXPECT_FALSE(shown("targetStatusText", tab));
}

// The Storage page stays where it was scrolled to when a popup that a click
// opened closes, though the focus goes back to a control at its top.
TEST_F(DrivesScreens, TheStoragePageKeepsItsPlaceWhenAPopupCloses)
{
    load(true);
    QObject* tab = storageTab();
    ASSERT_TRUE(tab);
    auto* flick = tab->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick);
    // Puts the focus on a control near the top of the page. It gets the focus back when a popup
    // closes, and a page that follows its focus would then scroll up to it.
    qobject_cast<QQuickItem*>(find("tidyloomEnabledSwitch", tab))->forceActiveFocus(Qt::TabFocusReason);
    const struct {
        const char* button;
        const char* popup;
    } cases[] = {{"revertAllButton", "revertConfirmation"}, {"restoreLinksButton", "recoverySheet"}};
    for (const auto& c : cases) {
        scrollTo(tab, qobject_cast<QQuickItem*>(find(c.button, tab)));
        const qreal y = flick->property("contentY").toReal();
        // At 0 a jump to the top would go unnoticed, so the test insists on having scrolled.
        ASSERT_GT(y, 0) << c.button;
        click(c.button, tab);
        QObject* popup = find(c.popup, tab);
        ASSERT_TRUE(popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); })) << c.popup;
        QMetaObject::invokeMethod(popup, "close");
        // `visible` stays true until the closing transition is over, whereas `opened` drops as
        // soon as it begins. The focus and position are judged only after the popup is entirely
        // gone.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !popup->property("visible").toBool(); })) << c.popup;
        // Lets a late or animated scroll finish, so that it cannot slip in after the comparison.
        ASSERT_TRUE(kvtest::waitUntilSteady(quickWindow(), [&] { return flick->property("contentY"); }));
        EXPECT_EQ(flick->property("contentY").toReal(), y) << c.popup << " closed and the page jumped";
    }
}

// With six drives attached, the recovery sheet's list shows its scroll bar
// and the wheel scrolls it, as it does the settings pages: opened from the
// wizard, and from the Storage tab of the settings sheet, where it stands
// over another modal sheet.
class RecoverySheetWheel : public DrivesScreens, public ::testing::WithParamInterface<bool> {};

TEST_P(RecoverySheetWheel, TheDriveListScrollsByWheel)
{
    const bool fromSettings = GetParam();
    // Holds the drives for the whole test. Each sits behind its own pointer, so it stays at one
    // address while the vector grows.
    std::vector<std::unique_ptr<kvtest::LoopDrive>> drives;
    for (int i = 0; i < 6; ++i) {
        drives.push_back(std::make_unique<kvtest::LoopDrive>(QStringLiteral("Drive%1").arg(i + 1)));
        REQUIRE_LOOP_DRIVE(*drives.back());
    }
    // The manager learns of the new drives before the window opens.
    kv::DriveManager::shared().refreshDrives();
    if (fromSettings) {
        open(true);
        QObject* tab = storageTab();
        ASSERT_TRUE(tab);
        // The click below is a real one at a point of the window, so the button has to be in view
        // and at rest or the click would land elsewhere.
        scrollTo(tab, qobject_cast<QQuickItem*>(find("restoreLinksButton", tab)));
        auto* button = qobject_cast<QQuickItem*>(find("restoreLinksButton", tab));
        ASSERT_TRUE(button && kvtest::waitForStill(tab));
        QTest::mouseClick(quickWindow(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    } else {
        // The step is stored before the window opens, as the wizard starts from it; step 4 is the
        // one that holds the link to the recovery sheet.
        UserDefaults::standard().setValue("wizardCurrentStep", 4);
        open(false);
        QObject* step = find("wizardStepLoader")->property("item").value<QObject*>();
        ASSERT_TRUE(step);
        click("adoptDriveLink", step);
    }
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("disasterRecoveryView") != nullptr; }));
    QObject* sheet = find("disasterRecoveryView");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("recoveryDriveRow_" + drives.back()->path(), sheet) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    auto* scroller = qobject_cast<QQuickItem*>(find("recoveryDriveScroller", sheet));
    ASSERT_TRUE(scroller);
    auto* flick = scroller->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flick);
    // Without content taller than the view there is nothing to scroll, and the checks on bar and
    // wheel would mean nothing.
    ASSERT_GT(flick->property("contentHeight").toReal(), flick->height());
    bool barShown = false;
    for (QQuickItem* child : scroller->childItems()) {
        // The bar is recognised by its Qt class among the scroller's children. Its handle is
        // tested for opacity as well, because a bar can be present and visible yet faded out
        // completely.
        auto* handle = child->inherits("QQuickScrollBar") ? child->property("contentItem").value<QQuickItem*>() : nullptr;
        if (child->isVisible() && handle && handle->isVisible() && handle->opacity() > 0)
            barShown = true;
    }
    EXPECT_TRUE(barShown) << "no scroll bar shows";
    kvtest::saveShot(quickWindow()->grabWindow(), fromSettings ? "recovery-six-drives-settings" : "recovery-six-drives");
    const QPointF at = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    // One notch of a common wheel is 120 units, so this is three notches; the negative sign moves
    // the view down the list. The pixel delta is left empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(quickWindow(), &wheel);
    EXPECT_TRUE(kvtest::waitUntil([&] { return flick->property("contentY").toReal() > 0; })) << "the wheel did nothing";
    // The list may glide on after the wheel event. `down` has to be its resting place, or the
    // movement back could not be told from the glide.
    ASSERT_TRUE(kvtest::waitUntilSteady(quickWindow(), [&] { return flick->property("contentY"); }));
    const qreal down = flick->property("contentY").toReal();
    QWheelEvent back(at, at, QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    back.setTimestamp(wheel.timestamp() + 5000);  // a later turn of the wheel, not the same one
    QCoreApplication::sendEvent(quickWindow(), &back);
    EXPECT_TRUE(kvtest::waitUntil([&] { return flick->property("contentY").toReal() < down; }))
        << "the wheel did not go back from " << down;
    if (fromSettings) {
        // Once the sheet above goes, the settings sheet blocks the window again.
        click("recoveryCancelButton", sheet);
        QObject* settings = find("settingsSheet");
        // Closing takes time, so the state of the settings sheet is read only once the sheet above
        // it has gone.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !find("recoverySheet")->property("visible").toBool(); }));
        EXPECT_TRUE(settings->property("visible").toBool());
        EXPECT_TRUE(settings->property("modal").toBool());
    }
}

// The suffix makes the two runs tell themselves apart by name: the run with false ends in /Wizard,
// the one with true in /Settings.
INSTANTIATE_TEST_SUITE_P(OpenedFrom, RecoverySheetWheel, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Settings" : "Wizard"; });

// The recovery sheet's drive rows are one radio group: Up and Down move the
// focus and the choice together, stop at either end, and the focused row
// stays in sight of the list that scrolls.
TEST_F(DrivesScreens, ArrowsChooseTheRecoverySheetsDrivesInSight)
{
    std::vector<std::unique_ptr<kvtest::LoopDrive>> drives;
    for (int i = 0; i < 6; ++i) {
        drives.push_back(std::make_unique<kvtest::LoopDrive>(QStringLiteral("Drive%1").arg(i + 1)));
        REQUIRE_LOOP_DRIVE(*drives.back());
    }
    kv::DriveManager::shared().refreshDrives();
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    open(false);
    QObject* step = find("wizardStepLoader")->property("item").value<QObject*>();
    ASSERT_TRUE(step);
    click("adoptDriveLink", step);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("disasterRecoveryView") != nullptr; }));
    QObject* sheet = find("disasterRecoveryView");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("recoveryDriveRow_" + drives.back()->path(), sheet) != nullptr; }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    QObject* vm = find("recoveryViewModel", sheet);
    auto* scroller = find<QQuickItem>("recoveryDriveScroller", sheet);
    ASSERT_TRUE(vm && scroller);
    // With its list shown too, the sheet is drawn at its own size with its
    // buttons inside it.
    auto* view = qobject_cast<QQuickItem*>(sheet);
    // The height has to stay at 450 even with six drives; the list scrolls instead of stretching
    // the sheet.
    EXPECT_EQ(QSizeF(view->width(), view->height()), QSizeF(500, 450));
    auto* buttons = find<QQuickItem>("recoveryButtons", sheet);
    ASSERT_TRUE(buttons);
    // Mapping the point at the buttons' full height gives their lower edge, which must lie at 434
    // or above, leaving a margin of 16 inside the sheet.
    EXPECT_LE(buttons->mapToItem(view, QPointF(0, buttons->height())).y(), 450 - 16);
    QQuickWindow* win = quickWindow();
    // The rows in the order drawn, and which of them the scroller shows.
    QStringList order = vm->property("connectedDrives").toStringList();
    // The order is taken from the view model rather than assumed from the labels. Exactly six are
    // needed, since the table below expects the last row at index 5; a further drive would shift
    // the end.
    ASSERT_EQ(order.size(), 6);
    // Looks the row up anew on each call, so no pointer is kept across a rebuild of the list.
    auto row = [&](int i) { return find<QQuickItem>("recoveryDriveRow_" + order[i], sheet); };
    // The whole height of the row has to be inside the scroller; half a unit is allowed at either
    // edge for fractional positions.
    auto inSight = [&](QQuickItem* r) {
        const QRectF box = r->mapRectToItem(scroller, QRectF(0, 0, r->width(), r->height()));
        return box.top() >= -0.5 && box.bottom() <= scroller->height() + 0.5;
    };
    ASSERT_TRUE(kvtest::tabTo(win, "recoveryDriveRow_" + order[0], 10));
    // Space picks the focused row, which gives the key presses below a known start at row 0.
    QTest::keyClick(win, Qt::Key_Space);
    ASSERT_EQ(vm->property("selectedDrive").toString(), order[0]);

    // Each pair is a key and the row expected after it. From row 0 five Downs lead to row 5 and
    // the sixth stays there; five Ups lead back to 0 and the sixth stays again. The repeated 5 and
    // 0 would fail if the group wrapped around.
    const std::pair<Qt::Key, int> presses[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Down, 4},
                                               {Qt::Key_Down, 5}, {Qt::Key_Down, 5}, {Qt::Key_Up, 4},   {Qt::Key_Up, 3},
                                               {Qt::Key_Up, 2},   {Qt::Key_Up, 1},   {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const auto& [key, expected] : presses) {
        QTest::keyClick(win, key);
        // Choice and focus have to agree directly after the key press, while the scrolling that
        // brings the row into sight may take a moment and is polled.
        EXPECT_EQ(vm->property("selectedDrive").toString(), order[expected]) << "row " << expected;
        EXPECT_EQ(win->activeFocusItem(), row(expected)) << "row " << expected;
        EXPECT_TRUE(kvtest::waitUntil([&] { return inSight(row(expected)); })) << "row " << expected << " out of sight";
    }
}

TEST_F(DrivesScreens, TheWizardsAdoptLinkOpensTheRecoverySheet)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    load(false);
    QObject* step = find("wizardStepLoader")->property("item").value<QObject*>();
    ASSERT_TRUE(step);
    click("adoptDriveLink", step);
    QObject* sheet = find("disasterRecoveryView");
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(find("adoptDriveButton", sheet)->property("enabled").toBool()) << "nothing picked";
    // Drawn at its own size, its buttons inside it.
    auto* view = qobject_cast<QQuickItem*>(sheet);
    EXPECT_EQ(QSizeF(view->width(), view->height()), QSizeF(500, 450));
    auto* buttons = qobject_cast<QQuickItem*>(find("recoveryButtons", sheet));
    ASSERT_TRUE(buttons);
    EXPECT_LE(buttons->mapToItem(view, QPointF(0, buttons->height())).y(), 450 - 16);
    // The drive rows depend on what is mounted; the rest reads.
    for (const char* part : {"recoveryHeader", "recoveryStatus", "recoveryButtons"})
        EXPECT_EQ(unreadable(find(part, sheet), {"Adopt This Drive"}), QStringList()) << part;
    // With no drive to show, the empty state's lines stand centred in the sheet.
    if (auto* empty = qobject_cast<QQuickItem*>(find("noRecoveryDrives", sheet)); empty && empty->isVisible()) {
        const qreal middle = view->mapToScene(QPointF(view->width() / 2, 0)).x();
        for (QQuickItem* line : empty->childItems()) {
            // Hidden children and those without a width of their own, such as spacers, have no
            // centre worth measuring.
            if (!line->isVisible() || line->implicitWidth() <= 0)
                continue;
            const qreal centre = line->mapToScene(QPointF(line->width() / 2, 0)).x();
            // Both centres are in scene coordinates, so the sheet's place in the window cancels
            // out. One unit of tolerance covers rounding when a line's width is odd.
            EXPECT_NEAR(centre, middle, 1.0) << line->metaObject()->className();
        }
    }
    click("recoveryCancelButton", sheet);
    // Cancelling has to reach the step that opened the sheet: its own flag must drop, not just the
    // sheet disappear.
    EXPECT_TRUE(kvtest::waitUntil([&] { return !step->property("showAdoptionSheet").toBool(); }));
}

TEST_F(DrivesScreens, TheRecoverySheetListsTheLinksADriveWouldMakeBeforeMakingThem)
{
    UserDefaults::standard().setValue("wizardCurrentStep", 4);
    load(false);
    QObject* step = find("wizardStepLoader")->property("item").value<QObject*>();
    ASSERT_TRUE(step);
    click("adoptDriveLink", step);
    QObject* sheet = find("disasterRecoveryView");
    ASSERT_TRUE(sheet);
    // A drive whose own list knows an item this computer has never linked.
    const QString drive = home.mkdir("drive");
    QDir().mkpath(drive + "/.Kestrelvault");
    home.mkdir("Documents");
    home.writeFile("drive/LF/report.pdf", QByteArray("pdf"));
    kv::LinkedFile row;
    row.id = QUuid::createUuid();
    row.fileName = "report.pdf";
    row.originalPath = home.path() + "/Documents/report.pdf";
    // The record carries the path of another mount, /Volumes/Backup, whereas the file lies under
    // LF in the folder made above. The link is expected to be offered all the same.
    row.destinationPath = "/Volumes/Backup/LF/report.pdf";
    row.mediaType = "Document";
    {
        // The enclosing block ends the file's life: the destructor closes and flushes it, so the
        // list is complete before adoptDrive() is called.
        QFile f(drive + "/.Kestrelvault/" + kv::LinkRegistryStore::fileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::encodeRegistry({row}));
    }
    QObject* vm = find("recoveryViewModel", sheet);
    ASSERT_TRUE(vm);
    // The choice is set on the view model because this folder is not an attached drive with a row
    // to click.
    vm->setProperty("selectedDrive", drive);
    QMetaObject::invokeMethod(vm, "adoptDrive");
    ASSERT_TRUE(kvtest::waitUntil([&] { return shown("driveLinksConfirmation", sheet); }, 20000));
    EXPECT_EQ(unreadable(find("driveLinksConfirmation", sheet)), QStringList());
    // The heart of the test: while the confirmation is showing, nothing has been created at the
    // original path yet.
    EXPECT_FALSE(QFileInfo(row.originalPath).isSymLink());
    // With KV_SHOT set to a file path, the confirmation is also saved there as a picture; the
    // result of the test does not depend on it.
    if (!qEnvironmentVariableIsEmpty("KV_SHOT"))
        quickWindow()->grabWindow().save(qEnvironmentVariable("KV_SHOT"));
    click("confirmDriveLinksButton", sheet);
    // A fresh QFileInfo is made on each poll, since an existing one may keep answering from its
    // cached state.
    EXPECT_TRUE(kvtest::waitUntil([&] { return QFileInfo(row.originalPath).isSymLink(); }));
    EXPECT_FALSE(shown("driveLinksConfirmation", sheet));
}

} // namespace
