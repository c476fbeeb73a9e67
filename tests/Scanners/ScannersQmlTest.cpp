/*
 * Drives the big-file and duplicate screens inside the main window with synthetic mouse input,
 * then checks the labels, tooltips, alerts, spoken names and files on disk that result. A test
 * first writes its files into the temporary home, then calls open(), which loads the window and
 * sets the screen that later lookups start from. Scans and deletions finish later than the click
 * that starts them, so the tests wait on the view model or the shared duplicate service before
 * reading labels. The session statistics and the duplicate service are process-wide, which is why
 * they are reset or cleared where an exact count or a hidden button matters.
 */
#include "Services/SessionStatsService.h"
#include "Demo/DemoDataService.h"
#include "Platform/Paths.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Scanners/BigFileScannerViewModel.h"
#include "Scanners/DuplicateScannerViewModel.h"
#include "Scanners/DuplicateService.h"
#include "ScannerFixture.h"
#include "support/QmlTestSupport.h"
#include "Platform/SettingsKeys.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The main window showing one of the two screens, as the sidebar opens it.
class ScannerScreen : public kvtest::MainWindowTest {
protected:
    // The statistics service is shared by the whole process, so the exact checks further down (1
    // file deleted, 3,000,000 bytes freed) hold only if the counts start afresh here.
    void SetUp() override { SessionStatsService::shared().resetSession(); }
    void TearDown() override
    {
        // Written before the base class tears down, so that the demo mode setting is off again
        // whatever the test left in it.
        UserDefaults::standard().setValue(SettingsKeys::demoModeTypeRaw, QStringLiteral("off"));
        MainWindowTest::TearDown();
    }
    // Loads the window, switches to the tab and waits for the screen's item to appear. If the wait
    // runs out the result is null, so callers assert on it before they use `screen`.
    QQuickItem* open(int tab, const QString& screenName)
    {
        load(true);
        content->setProperty("selectedTab", tab);
        screen = nullptr;
        kvtest::waitUntil([&] { return (screen = find<QQuickItem>(screenName)) != nullptr; });
        return screen;
    }
    QQuickItem* item(const QString& name) { return find<QQuickItem>(name); }
    // A missing item gives a text such as "(missing countText)", so a failed comparison names the
    // item instead of crashing on a null pointer.
    QString textOf(const QString& name)
    {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("(missing %1)").arg(name);
    }
    // A real mouse click, so that the row's own handlers see it too.
    void mouseClick(QQuickItem* target)
    {
        // A fatal assertion returns from this helper alone. The calling test goes on, and its next
        // wait or check then fails as well.
        ASSERT_TRUE(target);
        // The click is given in window coordinates, so the item's own centre is mapped to the
        // scene first.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(quickWindow(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Every text of the screen (or of `within`, when a sheet covers the
    // rest) reads well, except the user's own names and paths.
    void expectReadable(const QString& shot, QQuickItem* within = nullptr)
    {
        // A picture taken during an animation would show half-faded or moving text, so the items
        // must have come to rest before the grab.
        EXPECT_TRUE(kvtest::waitForStill(within ? within : screen)) << shot.toStdString();
        const QImage grab = quickWindow()->grabWindow();
        kvtest::saveShot(grab, shot);
        // The scanned folder's path is left out by its object name, because its wording belongs to
        // the user and not to the screen.
        const QStringList bad = kvtest::unreadableTexts(within ? within : screen, grab, {"scanPathText"});
        EXPECT_TRUE(bad.isEmpty()) << bad.join("\n").toStdString();
    }

    // Set by open() and null before it. Both the view model lookups and the readability check
    // start from this item.
    QQuickItem* screen = nullptr;
};

// Follows one scan from the empty state to the list, then removes one file by its row button and
// selects the other by clicking its row.
TEST_F(ScannerScreen, BigFilesListsTheHomeFoldersBigFilesAndTrashesOne)
{
    kvtest::sparseFile(home, "Movies/holiday.mov", 3'000'000'000);
    kvtest::sparseFile(home, "Downloads/installer.iso", 700'000'000);
    // 1 MB lies below the 100 MB minimum, so this file must be missing from the count and the
    // total: 3,000,000,000 + 700,000,000 bytes give "2 files" and 3.7 GB in decimal units.
    kvtest::sparseFile(home, "Documents/small.pdf", 1'000'000);
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    EXPECT_EQ(textOf("scanPathText"), "~");
    EXPECT_EQ(textOf("minSizeText"), "100 MB");
    EXPECT_TRUE(item("emptyState")->isVisible());
    EXPECT_EQ(textOf("emptyStateTitle"), "No scan yet");   // nothing has been looked for
    expectReadable("bigfiles-empty");

    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    mouseClick(item("scanButton"));
    // Not scanning is also true before the click takes effect, so the wait asks for files as well.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && vm->hasFiles(); }));
    // The view model can have its files before the list has built a row for them, so the row gets
    // a wait of its own.
    ASSERT_TRUE(kvtest::waitUntil([&] { return item("bigFileRow") != nullptr; }));
    EXPECT_EQ(textOf("countText"), "2 files");
    EXPECT_EQ(textOf("totalText"), "Total: 3.7 GB");
    EXPECT_EQ(vm->sortedFiles().first().name, "holiday.mov");   // largest first
    expectReadable("bigfiles-list");

    // The row's own trash button trashes its file and leaves the selection alone.
    QQuickItem* firstRow = item("bigFileRow");
    // Read before the click, since the row may be gone once its file is. It also spares the test
    // from assuming which of the two files the lookup returned.
    const QString name = firstRow->property("name").toString();
    mouseClick(find<QQuickItem>("trashButton", firstRow));
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->bigFiles().size() == 1; }));
    EXPECT_EQ(vm->selectedCount(), 0);
    EXPECT_TRUE(QFile::exists(Paths::homeTrashFiles() + "/" + name));
    EXPECT_EQ(SessionStatsService::shared().filesDeleted(), 1);

    // A click on a row selects it and brings the bulk actions.
    mouseClick(item("bigFileRow"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->selectedCount() == 1; }));
    EXPECT_TRUE(item("bulkActions")->isVisible());
    // Two files were listed and one has been trashed, so the one selected is also the only one
    // shown.
    EXPECT_EQ(textOf("selectionText"), "1 selected of 1 shown");
}

// This system's own installers read as such, and a name with a line break
// stays on the row's one line with the break shown as a mark.
TEST_F(ScannerScreen, BigFilesRowShowsALinuxInstallerAndALineBreakInItsName)
{
    kvtest::sparseFile(home, "Downloads/code 1.85\namd64.deb", 700'000'000);
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    mouseClick(item("scanButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && vm->hasFiles(); }));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (row = item("bigFileRow")) != nullptr; }));
    EXPECT_EQ(find<QQuickItem>("typeBadge", row)->property("text").toString(), "Installer");

    // The type badge's advice shows under the pointer; the row's own tip
    // stays away while the pointer rests on the badge.
    QQuickItem* badge = find<QQuickItem>("typeBadge", row);
    const QString advice = row->property("typeHint").toString();
    ASSERT_FALSE(advice.isEmpty());
    QTest::mouseMove(quickWindow(), badge->mapToScene(QPointF(badge->width() / 2, badge->height() / 2)).toPoint());
    // Qt Quick Controls keeps one shared tooltip per engine under this property. It is looked up
    // anew on each call, as it may not exist until a tip is first shown, and its text must be
    // compared to tell whose tip is up.
    const auto tip = [&] { return engine.property("_q_QQuickToolTip").value<QObject*>(); };
    EXPECT_TRUE(kvtest::waitUntil([&] { return tip() && tip()->property("visible").toBool() && tip()->property("text") == advice; }));
    // ToolTip is an attached property, so its name can be resolved only with the row's QML
    // context, which knows the imports.
    QQmlProperty rowTip(row, "ToolTip.visible", qmlContext(row));
    EXPECT_FALSE(rowTip.read().toBool()) << "the row's tip takes the pointer from the badge";
    // A point 4 pixels in from the row's corner is still on the row but off its badge and buttons.
    QTest::mouseMove(quickWindow(), row->mapToScene(QPointF(4, 4)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return rowTip.read().toBool(); })) << "the row's tip is gone for good";
    // So does a button's, and the row's comes back past it.
    const auto tipShows = [&](const QString& text) {
        return tip() && tip()->property("visible").toBool() && tip()->property("text").toString() == text;
    };
    // `ToolTip.visible` tells what the row asks for; this checks that the shared tip really shows
    // the row's text again and not the badge's advice.
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipShows("Drag to copy • Right-click for more options"); }));
    QQuickItem* link = find<QQuickItem>("linkButton", row);
    QTest::mouseMove(quickWindow(), link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipShows("Tetherfold™ - offload to external drive"); }));
    EXPECT_FALSE(rowTip.read().toBool()) << "the row's tip takes the pointer from the button";
    QTest::mouseMove(quickWindow(), row->mapToScene(QPointF(4, 4)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipShows("Drag to copy • Right-click for more options"); }));

    QQuickItem* name = find<QQuickItem>("nameText", row);
    ASSERT_TRUE(name);
    // The line break in the file name is drawn as U+23CE, so the text has one character in its
    // place and the label stays at one line.
    EXPECT_EQ(name->property("text").toString(), QString::fromUtf8("code 1.85\u23CEamd64.deb"));
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
    EXPECT_EQ(find<QQuickItem>("pathText", row)->property("text").toString(),
              home.path() + QString::fromUtf8("/Downloads/code 1.85\u23CEamd64.deb"));
}

// A file whose "extension" is a long run of markup: its badge is cut, and the
// name, the badges, the size and the buttons each keep their own place.
TEST_F(ScannerScreen, BigFilesRowKeepsItsPlacesWithALongExtension)
{
    // A file name cannot hold a slash, so the markup spells it %2F. It holds no dot either, so
    // everything after "big." counts as the extension.
    const QString ext = "<img src='file:%2Fetc%2Fpasswd' width=800 height=600 alt=x>";
    kvtest::sparseFile(home, "Downloads/big." + ext, 130'000'000);
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    mouseClick(item("scanButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isScanning() && vm->hasFiles(); }));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (row = item("bigFileRow")) != nullptr; }));
    EXPECT_TRUE(kvtest::waitForStill(row));
    // The name, badge, path and buttons may have different parents, so their boxes can be compared
    // only in scene coordinates.
    const auto sceneRect = [](const QQuickItem* i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    QQuickItem* name = find<QQuickItem>("nameText", row);
    QQuickItem* badge = find<QQuickItem>("extensionBadge", row);
    QQuickItem* path = find<QQuickItem>("pathText", row);
    ASSERT_TRUE(name && badge && path);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_GE(name->width(), 0);
    const QRectF nameBox = sceneRect(name), badgeBox = sceneRect(badge), pathBox = sceneRect(path);
    // The block of the name and path starts where the path does.
    EXPECT_GE(nameBox.left(), pathBox.left() - 0.5);
    // The half pixel allows for fractional positions: with the name ending at 200, the badge may
    // start at 199.5 but not at 199.
    EXPECT_GE(badgeBox.left(), nameBox.right() - 0.5);
    // The limit is measured from the path's left edge: with the path at 100, the badge must end by
    // 450.5.
    EXPECT_LE(badgeBox.right(), pathBox.left() + 350 + 0.5);
    for (const char* button : {"revealButton", "linkButton", "trashButton"}) {
        SCOPED_TRACE(button);
        EXPECT_LE(badgeBox.right(), sceneRect(find<QQuickItem>(button, row)).left());
    }
    const QString shown = badge->property("text").toString();
    // The badge's own property keeps the whole extension in lower case; the shortening happens
    // only where it is drawn.
    EXPECT_EQ(shown, "." + ext.toLower());
    QQuickItem* label = nullptr;
    // The badge is drawn by a text item inside it, and that inner item is the one that reports
    // whether its text was cut.
    for (QQuickItem* t : kvtest::visibleTexts(badge))
        label = t;
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->property("truncated").toBool());
}

// Both empty states show the same item with different titles, so the title has to tell "not looked
// yet" from "looked and found nothing".
TEST_F(ScannerScreen, BigFilesSaysNoneFoundOnlyAfterAScan)
{
    home.writeFile("Documents/small.txt", "tiny");
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    EXPECT_EQ(textOf("emptyStateTitle"), "No scan yet");
    mouseClick(item("scanButton"));
    // This scan finds nothing, so waiting for files would never end; `hasScanned` marks that a
    // scan has run.
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->hasScanned() && !vm->isScanning(); }));
    EXPECT_TRUE(item("emptyState")->isVisible());
    EXPECT_EQ(textOf("emptyStateTitle"), "No large files found");

    // The filter field names itself to screen readers, not only by its placeholder.
    QAccessible::setActive(true);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(item("filterField"));
    // Without an accessible interface the name compares as an empty string, so the check fails
    // instead of dereferencing null.
    EXPECT_EQ(field ? field->text(QAccessible::Name) : QString(), "Filter by name");
    QAccessible::setActive(false);
}

// The failed move's alert offers deleting as administrator only for a
// refusal of rights; otherwise it tells why and offers nothing to delete.
TEST_F(ScannerScreen, BigFilesOffersAdminRemovalOnlyForARefusalOfRights)
{
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    auto* alert = find<QObject>("trashFailedAlert");
    ASSERT_TRUE(alert);
    // The same alert serves both rounds, so the second also shows that the button texts and the
    // destructive look are set anew for each failure.
    for (const bool offered : {false, true}) {
        // Invoked by name on the view model, so the alert can be tested without a file that really
        // refuses to be moved.
        ASSERT_TRUE(QMetaObject::invokeMethod(vm, "trashFailed", Q_ARG(QString, "some-id"), Q_ARG(QString, "why"),
                                              Q_ARG(bool, offered)));
        ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("visible").toBool(); }));
        EXPECT_EQ(alert->property("acceptText").toString(), offered ? "Delete with Admin Rights" : "OK");
        EXPECT_EQ(alert->property("destructive").toBool(), offered);
        EXPECT_EQ(alert->property("cancelText").toString(), offered ? "Cancel" : "");
        QMetaObject::invokeMethod(alert, "close");
        // The alert must be seen closed before the next round, or that round's wait for it to be
        // visible would pass on the old showing.
        ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    }
}

// "Delete with Admin Rights" that fails (a refused password, a helper that
// could not remove the file) says so in an alert with the reason.
TEST_F(ScannerScreen, BigFilesTellsAFailedAdminRemoval)
{
    ASSERT_TRUE(open(2, "bigFileScannerView"));
    auto* vm = screen->findChild<BigFileScannerViewModel*>();
    ASSERT_TRUE(vm);
    // The blank line is part of the message, which the alert must show unchanged.
    const QString reason = "'disk.img' couldn't be deleted with admin rights.\n\nReason: The administrator password "
                           "request was cancelled or refused.";
    ASSERT_TRUE(QMetaObject::invokeMethod(vm, "adminRemovalFinished", Q_ARG(QString, "some-id"), Q_ARG(bool, false),
                                          Q_ARG(QString, reason)));
    auto* alert = find<QObject>("adminRemovalFailedAlert");
    ASSERT_TRUE(alert);
    ASSERT_TRUE(kvtest::waitUntil([&] { return alert->property("visible").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), "Cannot Delete File");
    EXPECT_EQ(alert->property("message").toString(), reason);
    // A removal that succeeded says nothing.
    QMetaObject::invokeMethod(alert, "close");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !alert->property("visible").toBool(); }));
    QMetaObject::invokeMethod(vm, "adminRemovalFinished", Q_ARG(QString, "some-id"), Q_ARG(bool, true), Q_ARG(QString, ""));
    EXPECT_FALSE(alert->property("visible").toBool());
}

// Three equal photos form one group; "keep newest" must leave the one in Downloads, which has the
// smallest age, and remove the other two.
TEST_F(ScannerScreen, DuplicateFinderGroupsCopiesAndKeepsTheNewest)
{
    const QByteArray photo = kvtest::patterned(1'500'000, 9);
    kvtest::setAge(home.writeFile("Pictures/beach.jpg", photo), 3);
    kvtest::setAge(home.writeFile("Downloads/beach.jpg", photo), 1);
    kvtest::setAge(home.writeFile("Desktop/beach copy.jpg", photo), 2);
    // Same size as the photos but other content, so equal size alone must not put it in their
    // group.
    home.writeFile("Documents/other.jpg", kvtest::patterned(1'500'000, 10));
    ASSERT_TRUE(open(4, "duplicateScannerView"));
    auto* vm = screen->findChild<DuplicateScannerViewModel*>();
    ASSERT_TRUE(vm);
    DuplicateService& service = DuplicateService::shared();
    EXPECT_EQ(textOf("idleText"), "Select a folder and scan for duplicates");
    EXPECT_FALSE(item("filterBar")->isVisible());
    expectReadable("duplicates-idle");

    mouseClick(item("findDuplicatesButton"));
    // The service can finish before the card exists, so both are awaited, with up to ten seconds
    // for reading and comparing the files.
    ASSERT_TRUE(kvtest::waitUntil([&] { return !service.isScanning() && item("duplicateGroupCard"); }, 10000));
    EXPECT_EQ(service.statusMessage(), "Found 1 duplicate groups");
    EXPECT_EQ(textOf("copiesText"), "3 copies");
    // One copy stays, so the waste is counted for the other two: 2 × 1.5 MB = 3 MB.
    EXPECT_EQ(textOf("wastedText"), "3 MB");
    EXPECT_TRUE(item("filterBar")->isVisible());
    // The group's button names its group, so a list of them can be told apart.
    const QString group = item("duplicateGroupCard")->property("groupName").toString();
    EXPECT_FALSE(group.isEmpty());
    EXPECT_EQ(item("expandButton")->property("accessibleName").toString(), "Expand " + group);
    mouseClick(item("expandButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return item("duplicateFileRow") != nullptr; }));
    expectReadable("duplicates-results");
    // A row's buttons name their file for a screen reader, which reads them
    // apart from the row: three "Delete Copy" would not say which.
    QAccessible::setActive(true);
    QList<QQuickItem*> rows;
    // A std::function, because the lambda has to call itself. It walks the visual children, as
    // rows made by a view need not be QObject children of the screen.
    const std::function<void(QQuickItem*)> collect = [&](QQuickItem* i) {
        if (i->objectName() == QLatin1String("duplicateFileRow"))
            rows << i;
        for (QQuickItem* child : i->childItems())
            collect(child);
    };
    collect(screen);
    ASSERT_EQ(rows.size(), 3);
    QStringList spoken;
    for (QQuickItem* row : rows)
        for (const char* button : {"quickLookFileButton", "revealFileButton", "deleteFileButton"}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(kvtest::findByName(row, button));
            // A button without an accessible interface leaves a "(no …)" entry, so the list
            // comparison shows which one is missing.
            spoken << (a ? a->text(QAccessible::Name) : QStringLiteral("(no %1)").arg(button));
        }
    QAccessible::setActive(false);
    // The file manager's name depends on the desktop, so the expected text is built from the same
    // source and not written out.
    const QString reveal = "Show in " + kv::Workspace::fileManagerName();
    // Sorting makes the check independent of the row order. Three rows with three buttons give
    // nine names, and "beach copy.jpg" comes before "beach.jpg" because a space sorts before a
    // dot.
    spoken.sort();
    EXPECT_EQ(spoken, QStringList({"Delete Copy beach copy.jpg", "Delete Copy beach.jpg",
                                   "Delete Original (Newest) beach.jpg", "Quick Look beach copy.jpg",
                                   "Quick Look beach.jpg", "Quick Look beach.jpg", reveal + " beach copy.jpg",
                                   reveal + " beach.jpg", reveal + " beach.jpg"}));

    mouseClick(item("keepNewestButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return service.duplicateGroups().isEmpty(); }));
    EXPECT_TRUE(QFile::exists(home.path() + "/Downloads/beach.jpg"));
    EXPECT_FALSE(QFile::exists(home.path() + "/Pictures/beach.jpg"));
    EXPECT_FALSE(QFile::exists(home.path() + "/Desktop/beach copy.jpg"));
    // Lets updates still queued in the event loop arrive before the statistics and the label are
    // read.
    QCoreApplication::processEvents();
    // The two removed copies of 1,500,000 bytes each; the kept photo does not count.
    EXPECT_EQ(SessionStatsService::shared().bytesFreed(), 3'000'000);
    EXPECT_EQ(textOf("idleText"), "Found 1 duplicate groups");
}

// Ignores the one group found, which brings up the button for the ignored list, then clears that
// list from within its sheet.
TEST_F(ScannerScreen, IgnoredDuplicatesSheet)
{
    const QByteArray song = kvtest::patterned(1'200'000, 11);
    home.writeFile("Music/song.mp3", song);
    home.writeFile("Downloads/song.mp3", song);
    ASSERT_TRUE(open(4, "duplicateScannerView"));
    DuplicateService& service = DuplicateService::shared();
    // The service is shared, so groups ignored earlier could still be there and would make the
    // button visible from the start.
    service.clearAllIgnored();
    EXPECT_FALSE(item("ignoredButton")->isVisible());
    mouseClick(item("findDuplicatesButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return item("ignoreButton") != nullptr; }, 10000));
    mouseClick(item("ignoreButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return item("ignoredButton")->isVisible(); }));

    mouseClick(item("ignoredButton"));
    QObject* sheet = find("ignoredDuplicatesSheet");
    ASSERT_TRUE(sheet);
    // A popup's `opened` turns true only once its opening transition is over, so the clicks and
    // the picture that follow meet a sheet at rest.
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    EXPECT_FALSE(item("emptyIgnoredState")->isVisible());
    // The sheet covers the screen behind it, so only the sheet's own texts are checked for
    // legibility.
    expectReadable("duplicates-ignored", sheet->property("contentItem").value<QQuickItem*>());
    mouseClick(item("clearAllButton"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return item("emptyIgnoredState")->isVisible(); }));
    EXPECT_FALSE(item("clearAllButton")->isVisible());
    EXPECT_EQ(service.ignoredCount(), 0);
    // The empty state turns visible only now and must still sit in the middle
    // of the sheet, not at the width of its longest line on the left.
    QQuickItem* content = sheet->property("contentItem").value<QQuickItem*>();
    QQuickItem* empty = item("emptyIgnoredState");
    // Gives the layout a chance to place the state that has just become visible before its
    // position is measured.
    QCoreApplication::processEvents();
    // Compares the two middles within 2 pixels: in a sheet 500 wide, a state 300 wide stuck to the
    // left would have its middle at 150 instead of 250.
    EXPECT_NEAR(empty->mapToItem(content, QPointF(empty->width() / 2, 0)).x(), content->width() / 2, 2.0);
}

} // namespace
