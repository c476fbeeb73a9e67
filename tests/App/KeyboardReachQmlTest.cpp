// The window by keyboard with a screen reader listening: after each action
// the focus rests on a control the reader can name, and every row of a sheet
// or a list of choices is reached by Tab or the arrows and read with what it
// shows. Each case runs at 100 % in a 1366 x 768 window and again at 150 %
// (a 1920 x 1080 screen) in a 1280 x 720 one.
#include "../Apps/AppsFixture.h"
#include "Apps/AppScannerService.h"
#include "Apps/UninstallSheetModel.h"
#include "Flickdeck/FlickdeckService.h"
#include "ImportantItems/FakeAuthenticator.h"
#include "ImportantItems/ImportantItemsViewModel.h"
#include "ImportantItems/PreviewFixtures.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "Models/Screens.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Settings/TetherfoldConfigViewModel.h"
#include "support/QmlTestSupport.h"

#include <QAccessible>
#include <QFileInfo>
#include <QPointer>
#include <atomic>
#include <memory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a screen reader hears of `item`: its name, or nothing.
QString nameOf(QQuickItem* item)
{
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->text(QAccessible::Name) : QString();
}
QAccessible::State stateOf(QQuickItem* item)
{
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->state() : QAccessible::State();
}
QAccessible::Role roleOf(QQuickItem* item)
{
    QAccessibleInterface* a = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return a ? a->role() : QAccessible::NoRole;
}

class KeyboardReach : public kvtest::MainWindowTest {
protected:
    void open(bool setupDone = true)
    {
        // As with a screen reader running before the window is made.
        QAccessible::setActive(true);
        MainWindowTest::open(setupDone);
        at150 = win->devicePixelRatio() > 1.25;
        win->resize(at150 ? QSize(1280, 720) : QSize(1366, 768));
    }
    // The swipe review shown with two files queued.
    void showSwipeReviewOfTwo()
    {
        bool loaded = false;
        kv::FlickdeckService::shared().loadManualQueue(
            {home.writeFile("Review/a.jpg", 300'000), home.writeFile("Review/b.pdf", 200'000)}, [&] { loaded = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return loaded; }));
        showTab(kv::Screen::flickdeck);
    }
    void TearDown() override
    {
        QAccessible::setActive(false);
        kv::FlickdeckService::shared().reset();
        MainWindowTest::TearDown();
    }
    bool at150 = false;

    QQuickItem* focused() const { return win->activeFocusItem(); }
    // What a screen reader takes for the focus: the window's focused
    // accessible child (a list gives its current row).
    QQuickItem* heardItem() const
    {
        QAccessibleInterface* w = QAccessible::queryAccessibleInterface(win);
        QAccessibleInterface* f = w ? w->focusChild() : nullptr;
        return f ? qobject_cast<QQuickItem*>(f->object()) : nullptr;
    }
    // The focus as a failure message names it.
    std::string heard() const
    {
        QQuickItem* f = focused();
        QQuickItem* h = heardItem();
        if (!f)
            return "nothing";
        return QStringLiteral("%1 '%2', heard as %3 '%4'")
            .arg(QString::fromLatin1(f->metaObject()->className()), f->objectName(),
                 h ? QString::fromLatin1(h->metaObject()->className()) : QStringLiteral("nothing"), nameOf(h))
            .toStdString();
    }
    // The focus rests on a control of `within` that a screen reader names.
    bool focusNamedIn(QQuickItem* within) const
    {
        QQuickItem* f = focused();
        QQuickItem* h = heardItem();
        return f && h && within && (f == within || within->isAncestorOf(f)) && !nameOf(h).trimmed().isEmpty();
    }
    void showTab(kv::Screen screen)
    {
        content->setProperty("selectedTab", kv::Screens::tab(screen));
        ASSERT_TRUE(kvtest::waitForStill(find<QQuickItem>("screenLoader")));
    }
    bool opened(QObject* popup)
    {
        return popup && kvtest::waitUntil([&] { return popup->property("opened").toBool(); });
    }
    // The frame of a popup: what holds its contents.
    static QQuickItem* frameOf(QObject* popup)
    {
        auto* inner = popup ? qvariant_cast<QQuickItem*>(popup->property("contentItem")) : nullptr;
        return inner ? inner->parentItem() : nullptr;
    }
    // The App Manager, its list scanned again from the fixture machine below
    // the home (its AppImages); the list, once shown.
    appstest::FakeRunner runner;
    QQuickItem* appList()
    {
        content->setProperty("selectedTab", kv::Screens::tab(kv::Screen::appManager));
        auto* scanner = find<kv::AppScannerService>("appScanner");
        auto* list = find<QQuickItem>("appList");
        if (!scanner || !list || !kvtest::waitUntil([&] { return !scanner->isScanning(); }))
            return nullptr;
        scanner->setLocations(appstest::fixtureLocations(home));
        scanner->setCommandRunner(runner.runner());
        QMetaObject::invokeMethod(find("appManagerViewModel"), "refresh");
        if (!kvtest::waitUntil([&] { return !scanner->isScanning() && list->isVisible(); })
            || !kvtest::waitForStill(find<QQuickItem>("screenLoader")))
            return nullptr;
        return list;
    }
    // Presses Tab until the focus is on an item whose accessible name is `name`.
    QQuickItem* tabToNamed(const QString& name, int limit = 150)
    {
        return kvtest::tabTo(win, [&](QQuickItem* f) { return nameOf(f) == name; }, limit);
    }
};

// Return on a finder result shows its preview and leaves the focus on a
// named control; Tab goes on into the preview, named after the file, and
// not off to the sidebar.
TEST_F(KeyboardReach, ReturnOnAFinderResultKeepsTheFocusOnNamedControls)
{
    kvtest::writePdf(home.mkdir("Documents") + "/passport scan.pdf", {{"PASSPORT", "United States of America"}});
    open();
    showTab(kv::Screen::importantItems);
    QQuickItem* view = find<QQuickItem>("importantItemsView");
    auto* vm = view->property("viewModel").value<kv::ImportantItemsViewModel*>();
    ASSERT_TRUE(vm);
    vm->setAuthenticator(std::make_shared<kvtest::FakeAuthenticator>());
    vm->setDriveSource([h = home.path()] { return QList<kv::FinderDrive>{{"Macintosh HD", h, true, 500'000'000'000}}; });
    vm->drives()->discoverDrives();
    vm->setDebounceInterval(50);
    answerFinderPassword();
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->vault()->hasCryptoConsent(); }));
    click("scanNowButton");
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showResults() && !vm->isScanning(); }));
    auto* list = find<QQuickItem>("resultListView");
    ASSERT_TRUE(list && kvtest::waitUntil([&] { return list->property("count").toInt() > 0; }));
    ASSERT_TRUE(kvtest::tabTo(win, [&](QQuickItem* f) { return f == list || list->isAncestorOf(f); }));
    auto currentName = [&] {
        auto* line = list->property("currentItem").value<QQuickItem*>();
        return line && line->property("kind").toString() == "file" ? line->property("name").toString() : QString();
    };
    for (int i = 0; i < 10 && currentName() != "passport scan.pdf"; ++i)
        QTest::keyClick(win, Qt::Key_Down);
    ASSERT_EQ(currentName(), "passport scan.pdf");

    QTest::keyClick(win, Qt::Key_Return);
    QQuickItem* pdf = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] {
        pdf = find<QQuickItem>("pdfPreviewView");
        return pdf && !pdf->property("model").value<QObject*>()->property("isLoading").toBool();
    }));
    kvtest::drainEvents();
    ASSERT_TRUE(kvtest::waitForStill(view));
    EXPECT_TRUE(focusNamedIn(view)) << "Return left the focus on " << heard();

    QTest::keyClick(win, Qt::Key_Tab);
    auto* pane = find<QQuickItem>("filePreviewPane");
    ASSERT_TRUE(pane);
    EXPECT_TRUE(focusNamedIn(pane)) << "Tab went on to " << heard();
    EXPECT_TRUE(nameOf(heardItem()).startsWith("Preview of passport scan.pdf")) << heard();
    QTest::keyClick(win, Qt::Key_Tab);
    EXPECT_TRUE(focusNamedIn(pane)) << "the next Tab went on to " << heard();
}

// An uninstall sheet opens on its first control, heard under its own
// title, also when another application's sheet was open before it.
TEST_F(KeyboardReach, AnUninstallSheetOpensOnItsFirstControlUnderItsOwnTitle)
{
    appstest::writeAppImage(home, "Applications/Notes.AppImage", 40'000);
    appstest::writeAppImage(home, "Applications/Sketch.AppImage", 80'000);
    open();
    ASSERT_TRUE(appList());
    QObject* sheet = find("uninstallSheetPopup");
    ASSERT_TRUE(sheet);
    for (const QString app : {"Notes", "Sketch"}) {
        ASSERT_TRUE(tabToNamed("Uninstall " + app)) << app.toStdString();
        QTest::keyClick(win, Qt::Key_Return);
        ASSERT_TRUE(opened(sheet)) << app.toStdString();
        auto* model = find<kv::UninstallSheetModel>("uninstallSheetModel", sheet);
        ASSERT_TRUE(model && kvtest::waitUntil([&] { return !model->isAnalyzing(); }));
        EXPECT_TRUE(kvtest::waitUntil([&] { return focusNamedIn(frameOf(sheet)); }))
            << app.toStdString() << ": the focus is on " << heard();
        EXPECT_EQ(nameOf(frameOf(sheet)), "Uninstall " + app);
        QTest::keyClick(win, Qt::Key_Escape);
        ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }));
    }
}

// The application list's row menu, closed while the list is scanned again,
// gives the focus back to the same application's row once the list is back.
TEST_F(KeyboardReach, TheRowMenuClosedDuringARescanGivesTheFocusBackToTheRow)
{
    for (const char* app : {"Notes", "Atlas", "Paint"})
        appstest::writeAppImage(home, QStringLiteral("Applications/%1.AppImage").arg(app));
    open();
    QQuickItem* list = appList();
    auto* scanner = find<kv::AppScannerService>("appScanner");
    ASSERT_TRUE(list && scanner);
    ASSERT_EQ(list->property("count").toInt(), 3);
    ASSERT_TRUE(kvtest::tabTo(win, [&](QQuickItem* f) { return f == list; }));
    QTest::keyClick(win, Qt::Key_Down);
    auto currentApp = [&] {
        auto* row = list->property("currentItem").value<QQuickItem*>();
        return row ? row->property("name").toString() : QString();
    };
    const QString app = currentApp();
    ASSERT_FALSE(app.isEmpty());
    QObject* menu = find("appRowMenu");
    QTest::keyClick(win, Qt::Key_Menu);
    ASSERT_TRUE(opened(menu));
    // The rescan starts behind the menu; the menu closes while it runs.
    QMetaObject::invokeMethod(find("appManagerViewModel"), "refresh");
    ASSERT_TRUE(scanner->isScanning());
    QTest::keyClick(win, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !menu->property("visible").toBool(); }));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !scanner->isScanning() && list->isVisible(); }));
    auto onList = [&] { return focused() && (focused() == list || focused() == list->property("currentItem").value<QQuickItem*>()); };
    EXPECT_TRUE(kvtest::waitUntil([&] { return onList() && currentApp() == app; }))
        << "the focus is on " << heard() << ", the framed row is " << currentApp().toStdString();
    EXPECT_TRUE(kvtest::focusRingShown(focused())) << heard();
    EXPECT_EQ(nameOf(list->property("currentItem").value<QQuickItem*>()), app);
}

// The window starts with the focus on the row of the screen it shows, so
// a screen reader hears that screen's name and the arrows move from it.
TEST_F(KeyboardReach, TheFocusStartsOnTheShownScreensRow)
{
    open();
    auto* row = find<QQuickItem>("sidebarRow_0");
    ASSERT_TRUE(row);
    EXPECT_TRUE(kvtest::waitUntil([&] { return focused() == row; })) << "the focus is on " << heard();
    EXPECT_EQ(nameOf(focused()), "Dashboard");
    EXPECT_EQ(roleOf(focused()), QAccessible::PageTab);
    // A mouse user, who has pressed no key, sees no ring.
    EXPECT_FALSE(kvtest::focusRingShown(row));
    QTest::keyClick(win, Qt::Key_Down);
    EXPECT_EQ(content->property("selectedTab").toInt(), kv::Screens::tab(kv::Screen::importantItems));
    EXPECT_EQ(focused(), find<QQuickItem>(QStringLiteral("sidebarRow_%1").arg(kv::Screens::tab(kv::Screen::importantItems))))
        << heard();
    EXPECT_TRUE(kvtest::focusRingShown(focused())) << heard();
}

// The uninstall sheet's rows are Tab stops a screen reader reads whole: the
// application bundle with its path and size, and each leftover as a check
// item with its name, place and size whose box Space ticks.
TEST_F(KeyboardReach, EveryRowOfTheUninstallSheetIsReachedAndRead)
{
    const QString image = appstest::writeAppImage(home, "Applications/Notes.AppImage", 80'000);
    home.writeFile(".local/share/applications/org.example.Notes.desktop",
                   appstest::desktopEntry("Notes", image, "Categories=Office;\n").toUtf8());
    home.writeFile(".cache/org.example.Notes/blob", 30'000);
    open();
    ASSERT_TRUE(appList());
    ASSERT_TRUE(tabToNamed("Uninstall Notes"));
    QTest::keyClick(win, Qt::Key_Return);
    QObject* sheet = find("uninstallSheetPopup");
    ASSERT_TRUE(opened(sheet));
    auto* model = find<kv::UninstallSheetModel>("uninstallSheetModel", sheet);
    ASSERT_TRUE(model && kvtest::waitUntil([&] { return !model->isAnalyzing(); }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));

    // Every Tab stop of the sheet, once round.
    QList<QQuickItem*> stops;
    for (int i = 0; i < 20; ++i) {
        QQuickItem* f = focused();
        if (f && stops.contains(f))
            break;
        if (f)
            stops << f;
        QTest::keyClick(win, Qt::Key_Tab);
    }
    auto stopNamed = [&](const QString& starts) -> QQuickItem* {
        for (QQuickItem* s : stops)
            if (nameOf(s).startsWith(starts))
                return s;
        return nullptr;
    };
    QStringList names;
    for (QQuickItem* s : stops)
        names << nameOf(s);
    QQuickItem* bundle = stopNamed("Application Bundle");
    ASSERT_TRUE(bundle) << names.join(" | ").toStdString();
    EXPECT_TRUE(nameOf(bundle).contains(image)) << nameOf(bundle).toStdString();
    EXPECT_TRUE(nameOf(bundle).contains(model->appSizeText())) << nameOf(bundle).toStdString();

    // The cache left behind: its row, by its path.
    int at = -1;
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->leftovers().at(i).path == home.path() + "/.cache/org.example.Notes")
            at = i;
    ASSERT_GE(at, 0);
    QQuickItem* row = nullptr;
    for (QQuickItem* s : stops)
        if (nameOf(s).startsWith("org.example.Notes") && nameOf(s).contains(model->leftovers().at(at).path))
            row = s;
    ASSERT_TRUE(row) << names.join(" | ").toStdString();
    EXPECT_EQ(roleOf(row), QAccessible::CheckBox);
    EXPECT_TRUE(nameOf(row).contains(model->data(model->index(at), kv::UninstallSheetModel::SizeTextRole).toString()))
        << nameOf(row).toStdString();
    ASSERT_TRUE(stateOf(row).checkable);
    ASSERT_TRUE(stateOf(row).checked);
    const QString total = model->totalSizeText();
    for (const bool ticked : {false, true}) {
        kvtest::tabTo(win, [&](QQuickItem* f) { return f == row; }, 20);
        ASSERT_EQ(focused(), row) << heard();
        QTest::keyClick(win, Qt::Key_Space);
        EXPECT_TRUE(kvtest::waitUntil([&] { return stateOf(row).checked == ticked; })) << ticked;
        EXPECT_EQ(model->data(model->index(at), kv::UninstallSheetModel::CheckedRole).toBool(), ticked);
    }
    EXPECT_EQ(model->totalSizeText(), total);
}

// The move-and-link sheet's drives are one choice: the arrows move the
// focus and the choice together, past a drive that cannot be written, as
// the link recovery sheet's do.
TEST_F(KeyboardReach, TheArrowsChooseTheMoveAndLinkSheetsDrive)
{
    open();
    showTab(kv::Screen::linkRegistry);
    const QStringList drives = {home.mkdir("Drives/Alpha"), home.mkdir("Drives/Beta"), home.mkdir("Drives/Gamma")};
    QObject* picker = find("linkFolderButton");
    ASSERT_TRUE(picker);
    QMetaObject::invokeMethod(picker, "folderSelected", Q_ARG(QString, home.mkdir("Projects/Album")));
    QObject* sheet = find("moveAndLinkSheet");
    ASSERT_TRUE(opened(sheet));
    auto* model = sheet->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !model->isLoadingDrives(); }));
    model->volumeLister = [drives] { return drives; };
    model->loadDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !model->isLoadingDrives() && model->drives().size() == 3; }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    ASSERT_EQ(model->selectedDrive(), drives[0]);
    QQuickItem* alpha = kvtest::tabTo(win, "driveRow_Alpha", 30);
    ASSERT_TRUE(alpha);
    struct Step { Qt::Key key; int drive; };
    for (const Step s : {Step{Qt::Key_Down, 1}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Up, 1},
                         Step{Qt::Key_Left, 0}, Step{Qt::Key_Up, 0}}) {
        QTest::keyClick(win, s.key);
        const QString row = "driveRow_" + QFileInfo(drives[s.drive]).fileName();
        EXPECT_TRUE(kvtest::waitUntil([&] { return model->selectedDrive() == drives[s.drive]; }))
            << "key " << s.key << " chose " << model->selectedDrive().toStdString();
        EXPECT_EQ(focused(), find<QQuickItem>(row)) << heard();
        EXPECT_TRUE(stateOf(focused()).checked) << heard();
        EXPECT_TRUE(kvtest::focusRingShown(focused())) << heard();
    }
}

// The setup wizard's drive cards: each is a named Tab stop, the arrows move
// the focus and the choice together, and when the mounts change and the
// cards are made again the focus stays on the same drive's card.
TEST_F(KeyboardReach, TheWizardsDriveCardsAnswerTheArrowsAndKeepTheFocus)
{
    kv::UserDefaults::standard().setValue("wizardCurrentStep", 4);
    kv::UserDefaults::standard().setValue("tetherfoldTarget", "/media/u/A");
    open(false);
    QQuickItem* step = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (step = find<QQuickItem>("tetherfoldStep")) != nullptr; }));
    auto* vm = step->findChild<kv::TetherfoldConfigViewModel*>();
    ASSERT_TRUE(vm);
    // Drive D is plugged in later; with the most room, it comes first.
    auto plugged = std::make_shared<std::atomic<bool>>(false);
    vm->setVolumeSource([plugged] {
        QList<kv::DriveScan::VolumeFacts> out;
        qint64 free = 3'000'000'000;
        for (const char* n : {"A", "B", "C"})
            out << kv::DriveScan::VolumeFacts{QStringLiteral("/media/u/") + n, QString(n), true, 4'000'000'000, free--, false};
        if (*plugged)
            out << kv::DriveScan::VolumeFacts{QStringLiteral("/media/u/D"), QStringLiteral("D"), true, 8'000'000'000,
                                              7'000'000'000, false};
        return out;
    });
    vm->scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && find<QQuickItem>("driveCard_C", step); }));
    ASSERT_TRUE(kvtest::waitForStill(step));

    // Tab stops at every card in turn, each heard by its drive's name.
    QQuickItem* a = kvtest::tabTo(win, "driveCard_A", 40);
    ASSERT_TRUE(a);
    for (const char* n : {"B", "C"}) {
        QTest::keyClick(win, Qt::Key_Tab);
        EXPECT_EQ(focused(), find<QQuickItem>(QStringLiteral("driveCard_") + n, step)) << n << ": " << heard();
        EXPECT_EQ(nameOf(focused()), n);
    }

    QTest::keyClick(win, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(win, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), find<QQuickItem>("driveCard_A", step)) << heard();
    struct Step { Qt::Key key; const char* drive; };
    for (const Step s : {Step{Qt::Key_Down, "B"}, Step{Qt::Key_Right, "C"}, Step{Qt::Key_Down, "C"}, Step{Qt::Key_Up, "B"}}) {
        QTest::keyClick(win, s.key);
        EXPECT_EQ(kv::Settings::shared().tetherfoldTarget(), QStringLiteral("/media/u/") + s.drive);
        EXPECT_EQ(nameOf(focused()), s.drive) << heard();
        EXPECT_TRUE(stateOf(focused()).checked) << heard();
    }

    // A drive plugged in scans again: the cards are made anew.
    QPointer<QQuickItem> before = kvtest::tabTo(win, "driveCard_B", 10);
    ASSERT_TRUE(before);
    *plugged = true;
    vm->scanForDrives();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && find<QQuickItem>("driveCard_D", step); }));
    EXPECT_NE(find<QQuickItem>("driveCard_B", step), before.data());
    EXPECT_TRUE(kvtest::waitUntil([&] { return focused() == find<QQuickItem>("driveCard_B", step) && focused(); }))
        << "after the scan the focus is on " << heard();
    EXPECT_TRUE(kvtest::focusRingShown(focused())) << heard();
}

// The joystick is a named Tab stop that answers the arrows: in its test
// view they push the stick, in the swipe game they decide as the game's
// own arrows do.
TEST_F(KeyboardReach, TheJoystickIsANamedControlThatAnswersTheArrows)
{
    open();
    showTab(kv::Screen::joystick);
    QQuickItem* stick = kvtest::tabTo(win, "flickdeckJoystick", 40);
    ASSERT_TRUE(stick) << "the joystick is never reached by Tab";
    EXPECT_FALSE(nameOf(stick).isEmpty());
    EXPECT_TRUE(kvtest::focusRingShown(stick));
    QTest::keyPress(win, Qt::Key_Right);
    EXPECT_EQ(find("translationXText")->property("text").toString(), "Translation X: 20");
    QTest::keyRelease(win, Qt::Key_Right);
    EXPECT_EQ(find("translationXText")->property("text").toString(), "Translation X: 0");
    EXPECT_EQ(find("lastActionText")->property("text").toString(), "Last Action: None");
    EXPECT_EQ(focused(), stick);

    kv::Settings::shared().setEnableViralJoystick(true);
    kv::FlickdeckService& deck = kv::FlickdeckService::shared();
    ASSERT_NO_FATAL_FAILURE(showSwipeReviewOfTwo());
    ASSERT_TRUE(kvtest::tabTo(win, "focusPrompt"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !find<QQuickItem>("focusPrompt")->isVisible(); }));
    stick = kvtest::tabTo(win, "flickdeckJoystick", 40);
    ASSERT_TRUE(stick) << "the game's joystick is never reached by Tab";
    EXPECT_FALSE(nameOf(stick).isEmpty());
    EXPECT_TRUE(kvtest::focusRingShown(stick));
    QTest::keyClick(win, Qt::Key_Right);
    EXPECT_TRUE(kvtest::waitUntil([&] { return deck.queueCount() == 1; }));
    kv::Settings::shared().setEnableViralJoystick(false);
}

// The swipe game's on-screen keys are named buttons reached by Tab once the
// keyboard is on, and the game tells a screen reader what the arrows do.
TEST_F(KeyboardReach, TheOnScreenKeysAreNamedButtonsAndTheArrowsAreTold)
{
    open();
    kv::FlickdeckService& deck = kv::FlickdeckService::shared();
    ASSERT_NO_FATAL_FAILURE(showSwipeReviewOfTwo());
    auto* prompt = find<QQuickItem>("focusPrompt");
    ASSERT_TRUE(prompt);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(prompt);
    ASSERT_TRUE(a);
    const QString told = a->text(QAccessible::Description);
    for (const char* word : {"arrow", "Left", "Right", "Delete", "Keep"})
        EXPECT_TRUE(told.contains(word)) << word << " is not in: " << told.toStdString();

    ASSERT_TRUE(kvtest::tabTo(win, "focusPrompt"));
    QTest::keyClick(win, Qt::Key_Return);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !prompt->isVisible(); }));
    struct Key { const char* name; const char* heard; };
    for (const Key k : {Key{"keyUp", "External"}, Key{"keyLeft", "Delete"}, Key{"keyDown", "Sort"}, Key{"keyRight", "Keep"}}) {
        QQuickItem* key = kvtest::tabTo(win, k.name, 40);
        ASSERT_TRUE(key) << k.name << " is never reached by Tab";
        EXPECT_EQ(roleOf(key), QAccessible::Button) << k.name;
        EXPECT_TRUE(nameOf(key).startsWith(k.heard)) << nameOf(key).toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(key)) << k.name;
    }
    // Return presses the focused key: Keep.
    QTest::keyClick(win, Qt::Key_Return);
    EXPECT_TRUE(kvtest::waitUntil([&] { return deck.queueCount() == 1; }));
}

} // namespace
