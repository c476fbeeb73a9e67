#include "Linking/LinkRegistryViewModel.h"
#include "Linking/LinkService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "LinkTestSupport.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>

namespace {

// The registry screen in a window of its own, its QML warnings collected.
class LinkScreensQml : public kvtest::QmlViewTest {
protected:
    // The screen, with the registry the test wrote into the home loaded,
    // shown at 1030 x 720; null (and the test failed) when it cannot be made.
    QQuickItem* showRegistry()
    {
        kv::LinkService::shared().loadRegistry();
        window.setColor(Qt::black);
        return show("LinkRegistryView {}", QSizeF(1030, 720));
    }
};

// Saves what the window shows when KV_RENDER_DIR names a folder, so a person
// can look at the screens in their states.
void grab(QQuickWindow& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_RENDER_DIR");
    if (!dir.isEmpty())
        window.grabWindow().save(dir + "/" + name + ".png");
}

// Types `text` into the window's focused item, one key at a time.
void typeText(QQuickWindow* window, const QString& text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// "Link Folder..." chose `folder`: the sheet that is open afterwards.
QObject* openLinkSheet(QQuickItem* screen, const QString& folder)
{
    QObject* picker = screen->findChild<QObject*>("linkFolderButton");
    if (!picker)
        return nullptr;
    QMetaObject::invokeMethod(picker, "folderSelected", Q_ARG(QString, folder));
    QObject* found = nullptr;
    // A sheet that never opens leaves `found` null, which the callers check.
    (void)QTest::qWaitFor([&] {
        for (QObject* o : screen->findChildren<QObject*>("moveAndLinkSheet"))
            if (o->property("opened").toBool())
                found = o;
        return found != nullptr;
    }, 5000);
    return found;
}

// Moves `folder` to `drive` and links it, as the sheet "Link Folder..."
// opens does, and waits for the sheet to close on its success.
void linkFolder(QQuickItem* screen, const QString& folder, const QString& drive)
{
    QPointer<QObject> sheet = openLinkSheet(screen, folder);
    ASSERT_TRUE(sheet);
    auto* model = sheet->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives(); }, 10000));
    model->chooseCustomFolder(drive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->customPath().isEmpty(); }, 10000));
    model->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->showSuccess(); }, 20000)) << model->error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->property("opened").toBool(); }, 10000));
    ASSERT_EQ(kv::LinkService::shared().linkedFiles().size(), 1);
}

// The registry screen with its rows, and the move-and-link sheet opened from
// "Link Folder...", load and work without a QML warning.
TEST_F(LinkScreensQml, RegistryScreenAndSheetShowTheirStates)
{
    const QString copy = home.writeFile("Drive/clip.mov", 1'500'000);
    QFile::link(copy, home.path() + "/Movies-clip.mov");
    auto ok = linktest::row("clip.mov", home.path() + "/Movies-clip.mov", copy, 1'500'000, 760000000.0);
    auto off = linktest::row("Shoot_2023", home.path() + "/Pictures/Shoot_2023", "/media/me/Backup/Shoot_2023",
                             8'500'000'000LL, 750000000.0);
    home.writeFile(".local/share/Kestrelvault/link_registry.json", kv::encodeRegistry({ok, off}));
    home.mkdir("Projects/Album");
    home.writeFile("Projects/Album/a.wav", 70'000);

    QQuickItem* item = showRegistry();
    ASSERT_TRUE(item);
    ASSERT_TRUE(kvtest::waitForStill(item));

    auto* vm = item->findChild<kv::LinkRegistryViewModel*>();
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->visibleCount(), 2);
    EXPECT_EQ(vm->sortedFiles().first().fileName, "Shoot_2023");
    auto* empty = item->findChild<QQuickItem*>("emptyState");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isVisible());
    grab(window, "registry");
    // "Saved" counts as the dashboard does: a copy on the item's own disk
    // saved nothing; one on another drive saved its size.
    auto savedOf = [&](const QString& row) {
        QObject* r = kvtest::findByName(item, "linkRow_" + row);
        QObject* t = r ? kvtest::findByName(r, "savedSizeText") : nullptr;
        return t ? t->property("text").toString() : QString();
    };
    EXPECT_EQ(savedOf("clip.mov"), "Zero bytes");
    EXPECT_EQ(savedOf("Shoot_2023"), "8.5 GB");
    // A row keeps 16 px of room on every side, as the panels around it do.
    auto* okRow = qobject_cast<QQuickItem*>(kvtest::findByName(item, "linkRow_clip.mov"));
    auto* select = okRow ? qobject_cast<QQuickItem*>(kvtest::findByName(okRow, "selectButton")) : nullptr;
    ASSERT_TRUE(select);
    const QRectF selectBox = select->mapRectToItem(okRow, QRectF(0, 0, select->width(), select->height()));
    EXPECT_DOUBLE_EQ(selectBox.left(), 16.0);
    EXPECT_GE(selectBox.top(), 16.0);

    // The settings sheet centres its title over the controls, as its "Done".
    auto* settings = item->findChild<QObject*>("linkSettingsSheet");
    ASSERT_TRUE(settings);
    QMetaObject::invokeMethod(settings, "open");
    auto* settingsTitle = qobject_cast<QQuickItem*>(kvtest::findByName(settings, "linkSettingsTitle"));
    ASSERT_TRUE(settingsTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->property("opened").toBool(); }, 5000));
    const QQuickItem* titleRow = settingsTitle->parentItem();
    EXPECT_NEAR(settingsTitle->x() + settingsTitle->width() / 2, titleRow->width() / 2, 0.5);
    QMetaObject::invokeMethod(settings, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings->property("visible").toBool(); }, 5000));

    auto* searchField = qobject_cast<QQuickItem*>(kvtest::findByName(item, "searchField"));
    ASSERT_TRUE(searchField);
    QQuickItem* searchBar = searchField->parentItem()->parentItem();
    const qreal emptyBarHeight = searchBar->height();
    vm->setSearchText("clip");
    vm->toggleKeyword("clip");
    vm->toggleSelection(ok.id.toString(QUuid::WithoutBraces));
    ASSERT_TRUE(kvtest::waitForStill(item));
    grab(window, "registry-search");
    // The star and clear buttons come without the bar growing.
    EXPECT_DOUBLE_EQ(searchBar->height(), emptyBarHeight);
    // The saved term sits in the middle of its chip's line.
    auto* term = qobject_cast<QQuickItem*>(kvtest::findByName(item, "keywordChipText"));
    ASSERT_TRUE(term);
    QQuickItem* line = term->parentItem();
    EXPECT_NEAR(term->y() + term->height() / 2, line->height() / 2, 0.5);
    vm->setSearchText("");

    QObject* sheet = openLinkSheet(item, home.path() + "/Projects/Album");
    ASSERT_TRUE(sheet);
    auto* model = sheet->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->files(), QStringList{home.path() + "/Projects/Album"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives() && model->totalSize() >= 0; }, 10000));
    EXPECT_EQ(model->totalSize(), 70'000);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "sheet-no-drive");

    model->chooseCustomFolder(home.mkdir("Backup Drive"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->customPath().isEmpty(); }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "sheet-custom-folder");
    // The sheet and its drive rows keep the standard 16 px of room.
    auto* sheetItem = qobject_cast<QQuickItem*>(sheet->property("contentItem").value<QObject*>());
    ASSERT_TRUE(sheetItem);
    EXPECT_DOUBLE_EQ(sheetItem->x(), 16.0);
    auto* driveRow = qobject_cast<QQuickItem*>(kvtest::findByName(&window, "driveRow_Backup Drive"));
    ASSERT_TRUE(driveRow);
    QQuickItem* driveContent = nullptr;
    for (QQuickItem* child : driveRow->childItems())
        if (child->inherits("QQuickRowLayout"))
            driveContent = child;
    ASSERT_TRUE(driveContent);
    EXPECT_DOUBLE_EQ(driveContent->x(), 16.0);

    // The bar of a batch of several items is purple where it has filled.
    auto* bar = qobject_cast<QQuickItem*>(kvtest::findByName(sheet, "batchProgress"));
    ASSERT_TRUE(bar);
    bar->parentItem()->setVisible(true);
    bar->setProperty("to", 2);
    bar->setProperty("value", 1);
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    const QImage shot = window.grabWindow();
    kvtest::saveShot(shot, "move-sheet-batch-progress");
    const QPoint filled = bar->mapToScene(QPointF(bar->width() / 4, bar->height() / 2)).toPoint();
    EXPECT_EQ(shot.pixel(filled) & 0xffffffu, 0xbf5af2u);

    QMetaObject::invokeMethod(sheet, "close");
    vm->restoreFile(off);
    EXPECT_TRUE(kvtest::waitUntil([&] { return vm->showErrorAlert(); }));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "registry-alert");
    kv::UserDefaults::standard().remove("savedSearchKeywords");
}

// After one folder was moved and linked, "Link Folder..." opens a sheet that
// has moved nothing yet and says so: no success line, no message. The batch
// button stands while the registry has rows, whatever is selected, and
// always asks first ("Restore 0 Items" restores nothing once confirmed).
TEST_F(LinkScreensQml, EachLinkFolderOpensAFreshSheet)
{
    home.writeFile("Projects/One/a.wav", 1000);
    home.writeFile("Projects/Two/b.wav", 1000);
    const QString drive = home.mkdir("Backup Drive");
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    QQuickItem* item = showRegistry();
    ASSERT_TRUE(item);
    auto* batch = item->findChild<QQuickItem*>("batchRestoreButton");
    ASSERT_TRUE(batch);

    ASSERT_NO_FATAL_FAILURE(linkFolder(item, home.path() + "/Projects/One", drive));
    EXPECT_TRUE(kvtest::waitUntil([&] { return batch->isVisible(); })) << "the batch button stands with nothing selected";
    // "Restore 0 Items" opens its confirmation like any count; confirmed, it
    // restores nothing.
    auto* vm = item->findChild<kv::LinkRegistryViewModel*>();
    ASSERT_TRUE(vm);
    kvtest::press(batch, "batchRestoreButton");
    EXPECT_TRUE(vm->showBatchRestoreConfirm());
    auto* confirm = kvtest::findByName(&window, "batchRestoreConfirm");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->property("title").toString(), "Restore 0 Items?");
    vm->confirmBatchRestore();
    EXPECT_FALSE(vm->isRestoring());
    EXPECT_EQ(kv::LinkService::shared().linkedFiles().size(), 1);

    QObject* next = openLinkSheet(item, home.path() + "/Projects/Two");
    ASSERT_TRUE(next);
    ASSERT_TRUE(kvtest::waitUntil([&] { return next->findChild<kv::MoveAndLinkSheetModel*>() != nullptr; }));
    auto* nextModel = next->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(nextModel);
    EXPECT_EQ(nextModel->files(), QStringList{home.path() + "/Projects/Two"});
    EXPECT_FALSE(nextModel->showSuccess());
    EXPECT_TRUE(nextModel->error().isEmpty());
    EXPECT_FALSE(kvtest::findByName(next, "sheetSuccess")->property("visible").toBool());
    QMetaObject::invokeMethod(next, "close");
}

// A restore that went well shows nothing but its row gone; a screen reader
// hears it once, with its words, as a status line. One that failed has its
// alert alone.
TEST_F(LinkScreensQml, ARestoreThatWentWellIsHeard)
{
    home.writeFile("Projects/One/a.wav", 1000);
    const QString drive = home.mkdir("Backup Drive");
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    QQuickItem* item = showRegistry();
    ASSERT_TRUE(item);
    ASSERT_NO_FATAL_FAILURE(linkFolder(item, home.path() + "/Projects/One", drive));
    auto* vm = item->findChild<kv::LinkRegistryViewModel*>();
    ASSERT_TRUE(vm);
    QAccessible::setActive(true);
    const QStringList before = kvtest::heardAnnouncements(&window);

    vm->restoreFile(kv::LinkService::shared().linkedFiles().first());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm->isRestoring(); }));
    ASSERT_FALSE(vm->showErrorAlert()) << vm->errorMessage().toStdString();
    EXPECT_TRUE(QFileInfo(home.path() + "/Projects/One/a.wav").isFile());
    EXPECT_TRUE(kvtest::waitUntil([&] { return kvtest::heardAnnouncements(&window).size() > before.size(); }));
    const QStringList after = kvtest::heardAnnouncements(&window);
    EXPECT_EQ(after.size(), before.size() + 1) << after.join(" | ").toStdString();
    EXPECT_TRUE(after.contains("Restored 1 item to its original location")) << after.join(" | ").toStdString();

    // The next restore starts afresh: it fails, and only its alert speaks.
    home.writeFile("Projects/Two/b.wav", 1000);
    ASSERT_NO_FATAL_FAILURE(linkFolder(item, home.path() + "/Projects/Two", drive));
    kv::LinkedFile gone = kv::LinkService::shared().linkedFiles().first();
    QDir(gone.destinationPath).removeRecursively();
    vm->restoreFile(gone);
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm->showErrorAlert(); }));
    EXPECT_FALSE(kvtest::heardAnnouncements(&window).contains("Restored 1 item to its original location"));
    QAccessible::setActive(false);
}

// The sheet is finished by keys alone: Tab reaches the drive rows (Space
// chooses one) and the main button (Return moves), each with the ring; in
// the path field Return moves as the main button does, and does nothing
// while the path is empty.
TEST_F(LinkScreensQml, MoveAndLinkIsFinishedByKeys)
{
    home.writeFile("Projects/One/a.wav", 1000);
    home.writeFile("Projects/Two/b.wav", 1000);
    const QString driveA = home.mkdir("Drive A");
    const QString driveB = home.mkdir("Drive B");
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    QQuickItem* item = showRegistry();
    ASSERT_TRUE(item);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The sheet for `folder`, offering the two fixture drives.
    auto sheetFor = [&](const QString& folder) -> std::pair<QObject*, kv::MoveAndLinkSheetModel*> {
        QObject* sheet = openLinkSheet(item, folder);
        auto* model = sheet ? sheet->findChild<kv::MoveAndLinkSheetModel*>() : nullptr;
        if (!model)
            return {nullptr, nullptr};
        model->volumeLister = [driveA, driveB] { return QStringList{driveA, driveB}; };
        model->loadDrives();
        if (!QTest::qWaitFor([&] { return !model->isLoadingDrives() && model->drives().size() == 2; }, 10000))
            return {nullptr, nullptr};
        if (!kvtest::waitForStill(sheet))
            return {nullptr, nullptr};
        return {sheet, model};
    };
    auto focused = [&] { return window.activeFocusItem(); };

    {
        auto [sheet, model] = sheetFor(home.path() + "/Projects/One");
        ASSERT_TRUE(model);
        EXPECT_EQ(model->selectedDrive(), driveA);
        QStringList visited;
        QQuickItem* row = kvtest::tabTo(&window, "driveRow_Drive B", 20, &visited);
        ASSERT_TRUE(row) << visited.join(", ").toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(row));
        QTest::keyClick(&window, Qt::Key_Space);
        EXPECT_EQ(model->selectedDrive(), driveB);
        EXPECT_TRUE(model->customPath().startsWith(driveB)) << model->customPath().toStdString();
        EXPECT_EQ(focused(), row) << "the focus stays on the chosen row";
        QQuickItem* button = kvtest::tabTo(&window, "moveButton", 20, &visited);
        ASSERT_TRUE(button) << visited.join(", ").toStdString();
        EXPECT_TRUE(kvtest::focusRingShown(button));
        QTest::keyClick(&window, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->showSuccess(); }, 20000)) << model->error().toStdString();
        EXPECT_TRUE(QFileInfo(home.path() + "/Projects/One").isSymLink());
        EXPECT_TRUE(QFileInfo(home.path() + "/Projects/One").canonicalFilePath().startsWith(QFileInfo(driveB).canonicalFilePath()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("opened").toBool(); }, 10000));
    }
    {
        auto [sheet, model] = sheetFor(home.path() + "/Projects/Two");
        ASSERT_TRUE(model);
        QQuickItem* field = kvtest::tabTo(&window, "pathField", 20);
        ASSERT_TRUE(field);
        EXPECT_TRUE(kvtest::focusRingShown(field));
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_Delete);
        ASSERT_TRUE(model->customPath().isEmpty());
        QTest::keyClick(&window, Qt::Key_Return);
        QTest::qWait(100);   // proves that nothing happens: no move starts without a folder
        EXPECT_FALSE(model->isMoving());
        EXPECT_TRUE(model->error().isEmpty()) << model->error().toStdString();
        EXPECT_TRUE(sheet->property("opened").toBool());
        EXPECT_EQ(focused(), field);
        const QString target = driveA + "/Kept/Two";
        typeText(&window, target);
        EXPECT_EQ(model->customPath(), target);
        QTest::keyClick(&window, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->showSuccess(); }, 20000)) << model->error().toStdString();
        EXPECT_EQ(QFileInfo(home.path() + "/Projects/Two").symLinkTarget(), target);
        EXPECT_TRUE(QFileInfo::exists(target + "/b.wav"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("opened").toBool(); }, 10000));
    }
}

// At 1366 x 768 with seven drives the sheet keeps within the window: its
// list of drives scrolls, by the wheel too, with its bar shown, and Cancel
// and the main button stay in sight.
TEST_F(LinkScreensQml, SheetFitsTheWindowAndItsDriveListScrolls)
{
    home.writeFile("Projects/One/a.wav", 1000);
    QStringList drives;
    for (int i = 1; i <= 7; ++i)
        drives << home.mkdir(QStringLiteral("Drive %1").arg(i));
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    kv::LinkService::shared().loadRegistry();
    window.setColor(Qt::black);
    QQuickItem* item = show("LinkRegistryView {}", QSizeF(1366, 768));
    ASSERT_TRUE(item);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QObject* sheet = openLinkSheet(item, home.path() + "/Projects/One");
    auto* model = sheet ? sheet->findChild<kv::MoveAndLinkSheetModel*>() : nullptr;
    ASSERT_TRUE(model);
    model->volumeLister = [drives] { return drives; };
    model->loadDrives();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives() && model->drives().size() == 7; }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(window.contentItem()));
    grab(window, "move-and-link-seven-drives");

    const QRectF windowBox(0, 0, window.width(), window.height());
    for (const char* name : {"sheetCancel", "moveButton"}) {
        auto* button = qobject_cast<QQuickItem*>(kvtest::findByName(sheet, name));
        ASSERT_TRUE(button) << name;
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_TRUE(windowBox.contains(box)) << name << " lies outside the window";
    }
    auto* list = qobject_cast<QQuickItem*>(kvtest::findByName(sheet, "driveList"));
    ASSERT_TRUE(list);
    ASSERT_GT(list->property("contentHeight").toReal(), list->height() + 1);
    EXPECT_TRUE(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())).bottom() <= window.height());
    auto* bar = qobject_cast<QQuickItem*>(kvtest::findByName(sheet, "driveListScrollBar"));
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible() && bar->property("policy").toInt() == 2 /* AlwaysOn */);
    const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->property("contentY").toReal() > list->property("originY").toReal(); }, 20000))
        << "the wheel did nothing";
    // The last row, reached by Tab, scrolls into sight.
    QQuickItem* last = kvtest::tabTo(&window, "driveRow_Drive 7", 30);
    ASSERT_TRUE(last);
    ASSERT_TRUE(kvtest::waitUntilSteady(&window, [&] { return list->property("contentY"); }));
    const QRectF rowBox = last->mapRectToItem(list, QRectF(0, 0, last->width(), last->height()));
    EXPECT_TRUE(rowBox.top() >= -0.5 && rowBox.bottom() <= list->height() + 0.5);
}

// The drive the sheet chooses is in sight when it opens, though six drives
// that cannot be written to stand above it. A read-only folder picked through
// "Select Other Folder..." is refused, and no banner calls the destination
// writable beside that notice.
TEST_F(LinkScreensQml, TheChosenDriveIsInSightAndARefusedFolderIsNotCalledWritable)
{
    home.writeFile("Projects/One/a.wav", 1000);
    QStringList drives;
    for (int i = 1; i <= 6; ++i)
        drives << home.path() + QStringLiteral("/gone/Locked %1").arg(i);   // missing: nothing can be written there
    drives << home.mkdir("Drive 7");
    home.writeFile(".local/share/Kestrelvault/link_registry.json", QByteArray("[]"));
    kv::LinkService::shared().loadRegistry();
    window.setColor(Qt::black);
    QQuickItem* item = show("LinkRegistryView {}", QSizeF(1366, 768));
    ASSERT_TRUE(item);
    QObject* sheet = openLinkSheet(item, home.path() + "/Projects/One");
    auto* model = sheet ? sheet->findChild<kv::MoveAndLinkSheetModel*>() : nullptr;
    ASSERT_TRUE(model);
    model->volumeLister = [drives] { return drives; };
    model->loadDrives();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives() && model->drives().size() == 7; }, 10000));
    ASSERT_EQ(model->selectedDrive(), drives.last());
    auto* list = qobject_cast<QQuickItem*>(kvtest::findByName(sheet, "driveList"));
    QQuickItem* chosen = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (chosen = qobject_cast<QQuickItem*>(kvtest::findByName(&window, "driveRow_Drive 7"))) != nullptr; }, 3000))
        << model->drives().last().toMap().value("name").toString().toStdString();
    ASSERT_TRUE(list);
    ASSERT_TRUE(kvtest::waitUntilSteady(&window, [&] { return list->property("contentY"); }));
    grab(window, "move-and-link-chosen-below-locked");
    ASSERT_GT(list->property("contentHeight").toReal(), list->height() + 1) << "the list should need to scroll";
    const QRectF rowBox = chosen->mapRectToItem(list, QRectF(0, 0, chosen->width(), chosen->height()));
    EXPECT_TRUE(rowBox.top() >= -0.5 && rowBox.bottom() <= list->height() + 0.5)
        << "the chosen drive lies at y " << rowBox.top() << " in a list " << list->height() << " high";

    // The shown texts of the sheet as a person reads them.
    const auto shown = [&] {
        QStringList out;
        for (QQuickItem* t : kvtest::visibleTexts(qobject_cast<QQuickItem*>(sheet->property("contentItem").value<QObject*>())))
            out << t->property("text").toString();
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains("Drive is healthy and writable"); }, 10000));
    QMetaObject::invokeMethod(kvtest::findByName(sheet, "destinationPicker"), "folderChosen", Q_ARG(QString, drives.first()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->error().startsWith("Read Only: "); }, 10000));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    EXPECT_FALSE(shown().contains("Drive is healthy and writable")) << shown().join(" | ").toStdString();
    EXPECT_FALSE(model->canStart());
}

} // namespace
