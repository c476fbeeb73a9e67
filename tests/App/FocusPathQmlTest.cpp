// Where the keyboard focus goes after an action: back to the control that
// opened a popup in the settings window, into a screen chosen with Return in
// the sidebar, onto a ticked box that keeps it, into a sheet or picker a row
// menu's entry opened and back, into the screen when an action takes its
// control away, and into a list again by Tab once a row's button had it.
#include "../Cleanup/CleanupFixture.h"
#include "Cleanup/CleanupService.h"
#include "Flickdeck/FlickdeckService.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "Models/Screens.h"
#include "Overview/DiskExplorerViewModel.h"
#include "Platform/UserDefaults.h"
#include "Scanners/DuplicateService.h"
#include "Settings/PermissionsViewModel.h"
#include "support/QmlTestSupport.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FocusPathTest : public kvtest::MainWindowTest {
protected:
    bool opened(QObject* popup) { return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); }); }
    bool closed(QObject* popup) { return popup && kvtest::waitUntil([&] { return !popup->property("visible").toBool(); }); }
    QString focusName(QQuickWindow* w = nullptr) const
    {
        QQuickItem* item = (w ? w : win)->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    void showTab(kv::Screen screen)
    {
        content->setProperty("selectedTab", kv::Screens::tab(screen));
        ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    }
    QQuickItem* shownScreen() const { return find<QQuickItem>("screenLoader")->property("item").value<QQuickItem*>(); }

    // Whether `item` lies in the content of the popup `popup`.
    static bool inPopup(QObject* popup, const QQuickItem* item)
    {
        auto* inner = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        QQuickItem* box = inner ? inner->parentItem() : nullptr;
        return box && item && (box == item || box->isAncestorOf(item));
    }

    // Tabs into the list called `name`; the list, or null.
    QQuickItem* tabIntoList(const QString& name)
    {
        auto* list = find<QQuickItem>(name);
        if (!list || !kvtest::tabTo(win, [&](QQuickItem* it) { return it == list || list->isAncestorOf(it); }))
            return nullptr;
        return list;
    }

    // Opens the framed row's menu `menu` with the Menu key and chooses the
    // entry whose title starts with `entry` with the arrows and Return.
    bool chooseFromRowMenu(QObject* menu, const QString& entry)
    {
        QTest::keyClick(win, Qt::Key_Menu);
        if (!opened(menu))
            return false;
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(win, Qt::Key_Down);
            QQuickItem* current = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, current),
                                      Q_ARG(int, menu->property("currentIndex").toInt()));
            if (current && current->property("text").toString().startsWith(entry)) {
                QTest::keyClick(win, Qt::Key_Return);
                return true;
            }
        }
        return false;
    }

    // `popup`, opened from a row menu of `list`, holds the focus: Tab stays
    // in it, Escape closes it, and the focus goes back to the list, ringed.
    void expectPopupHoldsTheFocus(QObject* popup, QQuickItem* list, const std::string& what)
    {
        ASSERT_TRUE(opened(popup)) << what;
        EXPECT_TRUE(kvtest::waitUntil([&] { return inPopup(popup, win->activeFocusItem()); }))
            << what << ": the focus is on " << focusName().toStdString();
        kvtest::saveShot(win->grabWindow(), QStringLiteral("menu-sheet-%1").arg(list->objectName()));
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(win, Qt::Key_Tab);
            EXPECT_TRUE(inPopup(popup, win->activeFocusItem())) << what << ": Tab " << i << " went to " << focusName().toStdString();
        }
        // A sheet made for one opening goes once it has closed.
        const QPointer<QObject> guard(popup);
        QTest::keyClick(win, Qt::Key_Escape);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !guard || !guard->property("visible").toBool(); })) << what << ": Escape";
        EXPECT_TRUE(kvtest::waitUntil([&] { return list->hasActiveFocus(); })) << what << ": " << focusName().toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << what;
    }

    // After an action, the focus is on a control of the shown screen that
    // can take it, with its ring, so Tab goes on from inside the screen.
    void expectFocusInTheScreen(const std::string& what)
    {
        QQuickItem* screen = nullptr;
        auto inScreen = [&](QQuickItem* f) {
            screen = shownScreen();
            return f && screen && screen->isAncestorOf(f) && f->isVisible() && f->isEnabled();
        };
        ASSERT_TRUE(kvtest::waitUntil([&] { return inScreen(win->activeFocusItem()); }))
            << what << ": the focus is on " << focusName().toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << what << ": " << focusName().toStdString();
    }
    // The System Junk screen after a scan of the fixture's one junk item.
    QObject* scannedJunk()
    {
        home.writeFile(".cache/browser-data/blob", 300'000);
        showTab(kv::Screen::systemJunk);
        auto* service = window->findChild<kv::CleanupService*>();
        QObject* vm = find("cleanupViewModel");
        if (!service || !vm)
            return nullptr;
        service->setLocationsOverride(kvtest::fixtureLocations(home));
        kvtest::press(find("startScanButton"), "startScanButton");
        if (!kvtest::waitUntil([&] { return vm->property("visibleCount").toInt() == 1; }, 10000))
            return nullptr;
        if (!kvtest::waitForStill(find<QQuickItem>("screenLoader")))
            return nullptr;
        return vm;
    }
};

// An alert or a picker's menu in the settings window hands the focus back to
// the control that opened it, ring and all, so Tab goes on from there.
TEST_F(FocusPathTest, SettingsWindowGetsTheFocusBackAfterAPopup)
{
    open();
    auto* settings = qobject_cast<QQuickWindow*>(find("settingsWindow"));
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(window.get(), "openSettings");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QObject* view = kvtest::findByName(settings, "settingsView");
    ASSERT_TRUE(view);

    struct Case { int tab; const char* control; const char* popup; };
    for (const Case& c : {Case{1, "revertAllButton", "revertConfirmation"}, Case{4, "forcePersonaPicker", "pickerMenu"}}) {
        view->setProperty("selectedTab", c.tab);
        ASSERT_TRUE(kvtest::waitForStill(settings->contentItem()));
        QQuickItem* control = kvtest::tabTo(settings, c.control, 80);
        ASSERT_TRUE(control) << c.control;
        QTest::keyClick(settings, Qt::Key_Return);
        QObject* popup = kvtest::findByName(c.tab == 4 ? static_cast<QObject*>(control) : settings, c.popup);
        ASSERT_TRUE(opened(popup)) << c.popup;
        QTest::keyClick(settings, Qt::Key_Escape);
        ASSERT_TRUE(closed(popup)) << c.popup;
        EXPECT_EQ(settings->activeFocusItem(), control) << c.control << " lost it to " << focusName(settings).toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(control)) << c.control;
        QTest::keyClick(settings, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(settings, Qt::Key_Tab);
        EXPECT_EQ(settings->activeFocusItem(), control) << c.control;
    }
    settings->close();
}

// Return on a sidebar row puts the focus on the first control of its screen,
// with the ring; the row itself stays selected.
TEST_F(FocusPathTest, ReturnOnASidebarRowFocusesTheScreen)
{
    open();
    auto* loader = find<QQuickItem>("screenLoader");
    ASSERT_TRUE(loader);
    // Disk Breakdown has no control until its analysis ends.
    for (int tab : {5, 2, 10}) {
        const QString row = QStringLiteral("sidebarRow_%1").arg(tab);
        ASSERT_TRUE(kvtest::tabTo(win, row, 80)) << tab;
        QTest::keyClick(win, Qt::Key_Return);
        EXPECT_EQ(content->property("selectedTab").toInt(), tab);
        QQuickItem* screen = loader->property("item").value<QQuickItem*>();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(kvtest::waitUntil([&] { return screen->isAncestorOf(win->activeFocusItem()); }))
            << tab << ": focus on " << focusName().toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << focusName().toStdString();
    }
}

// A wizard step reached with the keyboard has a control with the ring, and
// so has the first screen once the wizard's last button ends setup.
TEST_F(FocusPathTest, TheNextWizardStepTakesTheFocus)
{
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 3);
    open(false);
    auto* access = find("permissionsStep")->findChild<kv::PermissionsViewModel*>();
    ASSERT_TRUE(access);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !access->isChecking(); }));
    access->setChecker([](const QString&) { return kv::AccessProbe::Access::listable; });
    access->recheckPermission();
    ASSERT_TRUE(kvtest::waitUntil([&] { return access->hasFullDiskAccess() && !access->isChecking(); }));
    ASSERT_TRUE(kvtest::tabTo(win, "continueButton", 20));
    QTest::keyClick(win, Qt::Key_Return);
    QQuickItem* step = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (step = find<QQuickItem>("tetherfoldStep")) != nullptr; }));
    ASSERT_TRUE(kvtest::waitUntil([&] { QQuickItem* f = win->activeFocusItem(); return f && f != step && step->isAncestorOf(f); }))
        << "the focus is on " << focusName().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << focusName().toStdString();
}
TEST_F(FocusPathTest, TheFirstScreenTakesTheFocusWhenSetupEnds)
{
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 9);
    open(false);
    ASSERT_TRUE(kvtest::waitUntil([&] { return focusName() == "forwardButton"; })) << focusName().toStdString();
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("screenLoader") != nullptr; }));
    expectFocusInTheScreen("Start Using Kestrelvault");
}

// Space on a folder's box in the wizard's storage mapping ticks it and
// leaves the focus on the box, so Space again unticks it.
TEST_F(FocusPathTest, MappingRowKeepsTheFocusWhenTicked)
{
    kv::UserDefaults::standard().setValue("isMappingSandboxMode", true);
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 5);
    open(false);
    const QString name = QStringLiteral("mappingCheckbox_Demo Downloads");
    ASSERT_TRUE(kvtest::waitUntil([&] { auto* b = find<QQuickItem>(name); return b && b->isVisible(); }, 20000));
    QQuickItem* box = kvtest::tabTo(win, name, 40);
    ASSERT_TRUE(box);
    EXPECT_TRUE(kvtest::focusRingShown(box));
    QObject* row = find(QStringLiteral("mappingRow_Demo Downloads"));
    ASSERT_TRUE(row);
    const bool was = row->property("candidate").toMap().value("isSelected").toBool();
    for (bool ticked : {!was, was}) {
        QTest::keyClick(win, Qt::Key_Space);
        EXPECT_TRUE(kvtest::waitUntil([&] {
            row = find(QStringLiteral("mappingRow_Demo Downloads"));
            return row && row->property("candidate").toMap().value("isSelected").toBool() == ticked;
        }));
        ASSERT_TRUE(row);
        EXPECT_EQ(focusName(), name);
    }
}

// An entry of a row menu that opens a sheet or a folder picker hands it the
// focus: Tab walks the sheet, not the dimmed screen, and Escape closes it and
// gives the focus back to the list.
TEST_F(FocusPathTest, RowMenuEntriesOpenSheetsThatHoldTheFocus)
{
    kvtest::sparseFile(home.path() + "/Movies/holiday.mov", 300'000'000);
    open();
    ASSERT_TRUE(scannedJunk());
    QQuickItem* junk = tabIntoList("cleanupResultList");
    ASSERT_TRUE(junk);
    ASSERT_TRUE(chooseFromRowMenu(find("cleanupRowMenu"), QString::fromUtf8("Tetherfold™")));
    QObject* sheet = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (sheet = find("moveAndLinkSheet")) != nullptr; }));
    expectPopupHoldsTheFocus(sheet, junk, "System Junk's Tetherfold");

    showTab(kv::Screen::bigFiles);
    kvtest::press(find("scanButton"), "scanButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("bigFileRow") != nullptr; }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    QQuickItem* big = tabIntoList("bigFileList");
    ASSERT_TRUE(big);
    ASSERT_TRUE(chooseFromRowMenu(find("bigFileRowMenu"), "Move to Folder"));
    expectPopupHoldsTheFocus(find("moveFolderPicker"), big, "Big Files' Move to Folder");

    // The explorer's sheet opens through a notification, one per opening.
    showTab(kv::Screen::diskExplorer);
    auto* explorer = find<QQuickItem>("diskExplorerView");
    ASSERT_TRUE(explorer);
    auto* explorerVm = explorer->findChild<kv::DiskExplorerViewModel*>();
    ASSERT_TRUE(explorerVm);
    ASSERT_TRUE(kvtest::waitUntil([&] { return explorerVm->rowCount() > 0 && !explorerVm->isScanning(); }, 10000));
    QQuickItem* tree = tabIntoList("explorerTree");
    ASSERT_TRUE(tree);
    ASSERT_TRUE(chooseFromRowMenu(find("explorerRowMenu"), "Link Folder"));
    QObject* linkSheet = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (linkSheet = find("moveAndLinkSheet", explorer)) != nullptr; }));
    expectPopupHoldsTheFocus(linkSheet, tree, "the explorer's Link Folder");
}

// An action that takes its own control away (it hides itself behind a
// scan's progress, removes its card or its cover, swipes a card away, or
// shows another screen) or a sidebar row pressed with Space leaves the
// focus in the screen or on the row, never on the window's first control.
TEST_F(FocusPathTest, ActionsThatTakeTheirControlAwayKeepTheFocusInTheScreen)
{
    home.writeFile(".local/share/Trash/files/old.zip", 300'000);
    home.writeFile(".cache/browser-data/blob", 300'000);
    open();
    // Start Scan gives way to the scan's progress, then to its results (the
    // cache and the Trash).
    showTab(kv::Screen::systemJunk);
    auto* service = window->findChild<kv::CleanupService*>();
    ASSERT_TRUE(service);
    service->setLocationsOverride(kvtest::fixtureLocations(home));
    ASSERT_TRUE(kvtest::tabTo(win, "startScanButton"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("cleanupViewModel")->property("visibleCount").toInt() == 2; }, 10000));
    expectFocusInTheScreen("System Junk's Start Scan");

    // The dashboard's actions show another screen.
    for (const char* name : {"smartScanButton", "reviewCleanButton"}) {
        showTab(kv::Screen::dashboard);
        ASSERT_TRUE(kvtest::waitUntil([&] { auto* b = find<QQuickItem>(name); return b && b->isVisible() && b->isEnabled(); })) << name;
        ASSERT_TRUE(kvtest::tabTo(win, name)) << name;
        QTest::keyClick(win, Qt::Key_Return);
        ASSERT_TRUE(kvtest::waitUntil([&] { return content->property("selectedTab").toInt() == kv::Screens::tab(kv::Screen::systemJunk); })) << name;
        expectFocusInTheScreen(name);
    }

    // Delete All takes its group's card away.
    for (const char copy : {'a', 'b'})
        for (const char* folder : {"Pictures", "Downloads"})
            home.writeFile(QStringLiteral("%1/%2.jpg").arg(folder).arg(copy), QByteArray(1'500'000, copy));
    showTab(kv::Screen::duplicates);
    kv::DuplicateService& duplicates = kv::DuplicateService::shared();
    kvtest::press(find("findDuplicatesButton"), "findDuplicatesButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !duplicates.isScanning() && duplicates.duplicateGroups().size() == 2; }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    ASSERT_TRUE(kvtest::tabTo(win, "deleteAllButton"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return duplicates.duplicateGroups().size() == 1; }));
    expectFocusInTheScreen("Duplicates' Delete All");
    duplicates.dismissGroup(duplicates.duplicateGroups().constFirst());   // the service outlives the test

    // Unlocking the finder takes the vault and its button away.
    showTab(kv::Screen::importantItems);
    auto* finder = find<QQuickItem>("importantItemsView")->property("viewModel").value<kv::ImportantItemsViewModel*>();
    ASSERT_TRUE(finder);
    finder->setAuthenticator(std::make_shared<kvtest::FakeAuthenticator>());
    ASSERT_TRUE(kvtest::tabTo(win, "vaultConfirmButton"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(opened(find("ownerPasswordPrompt")));
    ASSERT_TRUE(kvtest::waitUntil([&] { return focusName() == "ownerPasswordField"; }));
    for (const char c : {'s', 'e', 'c'})
        QTest::keyClick(win, c);
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find<QQuickItem>("privacyConsentOverlay")->isVisible(); }));
    expectFocusInTheScreen("unlocking the finder");

    // A swipe takes the top card away.
    kv::FlickdeckService& deck = kv::FlickdeckService::shared();
    bool loaded = false;
    deck.loadManualQueue({home.writeFile("Review/a.jpg", 300'000), home.writeFile("Review/b.pdf", 200'000)},
                         [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    showTab(kv::Screen::flickdeck);
    ASSERT_TRUE(kvtest::tabTo(win, "focusPrompt"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find<QQuickItem>("focusPrompt")->isVisible(); }));
    QTest::keyClick(win, Qt::Key_Left);
    ASSERT_TRUE(kvtest::waitUntil([&] { return deck.queueCount() == 1; }));
    expectFocusInTheScreen("a swipe");
    deck.reset();   // the service outlives the test

    // Space on a sidebar row chooses its screen and keeps the focus there.
    QQuickItem* row = kvtest::tabTo(win, QStringLiteral("sidebarRow_%1").arg(kv::Screens::tab(kv::Screen::duplicates)));
    ASSERT_TRUE(row);
    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_EQ(content->property("selectedTab").toInt(), kv::Screens::tab(kv::Screen::duplicates));
    ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    EXPECT_EQ(win->activeFocusItem(), row) << focusName().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(row));
}

// A celebration's "Done" and an uninstall sheet closed with Escape leave the
// focus in the screen: "Done" holds it with its ring while shown, and the
// sheet gives it back to the button that opened it.
TEST_F(FocusPathTest, TheFocusStaysInTheScreenAfterACelebrationOrASheet)
{
    home.writeFile(".local/share/applications/org.example.Notes.desktop",
                   "[Desktop Entry]\nType=Application\nName=Notes\nExec=notes\n");
    open();
    // Every card kept: a verification run.
    kv::FlickdeckService& deck = kv::FlickdeckService::shared();
    bool loaded = false;
    deck.loadManualQueue({home.writeFile("Review/a.jpg", 300'000)}, [&] { loaded = true; });
    ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
    showTab(kv::Screen::flickdeck);
    ASSERT_TRUE(kvtest::tabTo(win, "focusPrompt"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find<QQuickItem>("focusPrompt")->isVisible(); }));
    QTest::keyClick(win, Qt::Key_Right);
    ASSERT_TRUE(kvtest::waitUntil([&] { return focusName() == "victoryDoneButton"; })) << focusName().toStdString();
    EXPECT_TRUE(find<QQuickItem>("victoryTitle")->property("text").toString().startsWith("Verification"));
    EXPECT_TRUE(kvtest::waitUntil([&] { return kvtest::focusRingShown(win->activeFocusItem()); }));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return find("victoryDoneButton") == nullptr; }));
    expectFocusInTheScreen("the celebration's Done");
    QTest::keyClick(win, Qt::Key_Tab);
    EXPECT_TRUE(shownScreen()->isAncestorOf(win->activeFocusItem())) << "Tab went on to " << focusName().toStdString();
    deck.reset();   // the service outlives the test

    showTab(kv::Screen::appManager);
    ASSERT_TRUE(kvtest::waitUntil([&] { auto* b = find<QQuickItem>("uninstallButton"); return b && b->isVisible(); }, 10000));
    QQuickItem* uninstall = kvtest::tabTo(win, "uninstallButton");
    ASSERT_TRUE(uninstall);
    QTest::keyClick(win, Qt::Key_Return);
    QObject* sheet = find("uninstallSheetPopup");
    ASSERT_TRUE(opened(sheet));
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(closed(sheet));
    EXPECT_TRUE(kvtest::waitUntil([&] { return win->activeFocusItem() == uninstall; })) << focusName().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(uninstall));
}

// Once a row's button has had the focus, the list is still a Tab stop both
// ways: Shift+Tab from a row's first button reaches the list, and Tab from
// the control before the list stops at the list, not at that button.
TEST_F(FocusPathTest, ListsStayTabStopsAfterARowsButtonHadTheFocus)
{
    open();
    ASSERT_TRUE(scannedJunk());
    QQuickItem* list = tabIntoList("cleanupResultList");
    ASSERT_TRUE(list);
    auto holdsList = [&] {
        QQuickItem* f = win->activeFocusItem();
        return f == list || (f && f == list->property("currentItem").value<QQuickItem*>());
    };
    ASSERT_TRUE(holdsList()) << focusName().toStdString();
    QTest::keyClick(win, Qt::Key_Tab);
    QQuickItem* button = win->activeFocusItem();
    ASSERT_TRUE(button && list->isAncestorOf(button) && !holdsList()) << focusName().toStdString();
    QTest::keyClick(win, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(kvtest::waitUntil(holdsList)) << "Shift+Tab from a row's button went to " << focusName().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem()));
    // Out of the list backwards, and in again.
    if (holdsList())
        QTest::keyClick(win, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_FALSE(list->hasActiveFocus());
    QTest::keyClick(win, Qt::Key_Tab);
    kvtest::waitUntil(holdsList);
    EXPECT_TRUE(holdsList()) << "Tab into the list went to " << focusName().toStdString();

    // The folder picker's subfolders: a Tab stop after the focus left them,
    // and ringed after an arrow key.
    home.mkdir("Alpha");
    home.mkdir("Beta");
    QObject* picker = find("moveFolderPicker");
    if (!picker) {
        showTab(kv::Screen::bigFiles);
        picker = find("moveFolderPicker");
    }
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "open");
    ASSERT_TRUE(opened(picker));
    auto* folders = find<QQuickItem>("folderPickerList", picker);
    ASSERT_TRUE(folders);
    ASSERT_TRUE(kvtest::waitUntil([&] { return folders->property("count").toInt() >= 2; }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return folders->hasActiveFocus(); }));
    QTest::keyClick(win, Qt::Key_Tab);
    EXPECT_FALSE(folders->hasActiveFocus());
    QStringList visited;
    EXPECT_TRUE(kvtest::tabTo(win, [&](QQuickItem* f) { return f == folders || folders->isAncestorOf(f); }, 30, &visited))
        << visited.join(", ").toStdString();
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_TRUE(folders->hasActiveFocus());
    EXPECT_TRUE(kvtest::focusRingShown(win->activeFocusItem())) << focusName().toStdString();
    QTest::keyClick(win, Qt::Key_Escape);
    EXPECT_TRUE(closed(picker));
}

} // namespace
