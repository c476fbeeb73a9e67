// The built screens in the main window: every loading state shows a spinner
// that turns, the Help menu reads whole, and every screen renders without
// warnings at the two window sizes we check (set KV_SHOT_DIR to keep the
// pictures).
#include "Demo/DemoDataService.h"
#include "Overview/DiskBreakdownViewModel.h"
#include "Overview/DiskExplorerViewModel.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class ScreensTest : public kvtest::MainWindowTest {
protected:
    QQuickWindow* shown = nullptr;

    // `settle` false checks what the window shows before the event loop
    // runs again, so before background work can report back.
    void open(bool settle = true)
    {
        load(true, settle);
        shown = quickWindow();
        ASSERT_TRUE(shown);
        if (settle)
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    }
    void showTab(int tab)
    {
        content->setProperty("selectedTab", tab);
        QTest::qWait(30);
    }
    // The breakdown of tab 10 once it has measured the disk, and the id of
    // its last category whose `key` holds `value`.
    QString breakdownCategory(kv::DiskBreakdownViewModel*& breakdown, const char* key, const QVariant& value)
    {
        showTab(10);
        breakdown = find("diskBreakdownView")->findChild<kv::DiskBreakdownViewModel*>();
        kvtest::waitUntil([&] { return !breakdown->isScanning() && !breakdown->categoryList().isEmpty(); }, 20000);
        QString id;
        for (const QVariant& c : breakdown->categoryList())
            if (c.toMap().value(QLatin1String(key)) == value)
                id = c.toMap().value("id").toString();
        return id;
    }

    // The texts of an open popup (menu, alert, sheet), checked in a fresh
    // grab of the window and kept as `shot`.
    QStringList popupProblems(QObject* popup, const QString& shot, const QStringList& mayElide = {})
    {
        if (!popup || !kvtest::waitUntil([&] { return popup->property("opened").toBool(); }))
            return {QStringLiteral("not open: ") + shot};
        QTest::qWait(60);
        const QImage image = shown->grabWindow();
        kvtest::saveShot(image, shot);
        auto* contentItem = qvariant_cast<QQuickItem*>(popup->property("contentItem"));
        return kvtest::unreadableTexts(contentItem->parentItem(), image, mayElide);
    }
    void closePopup(QObject* popup)
    {
        QMetaObject::invokeMethod(popup, "close");
        kvtest::waitUntil([&] { return !popup->property("visible").toBool(); });
    }

    // A spinner is shown below `root`, and it is turning.
    void expectSpinner(QQuickItem* root, const char* state)
    {
        ASSERT_TRUE(root) << state;
        QList<QQuickItem*> spinners;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible())
                return;
            if (item->objectName() == QLatin1String("loadingWheel"))
                spinners << item->parentItem();
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(root);
        ASSERT_FALSE(spinners.isEmpty()) << state << ": no spinner shown";
        for (QQuickItem* spinner : spinners) {
            EXPECT_TRUE(spinner->property("running").toBool()) << state;
            EXPECT_GT(spinner->property("size").toReal(), 0) << state;
        }
    }
};

// Each loading state shows a spinner from the moment it starts: checked
// before the event loop runs again, so before the work behind it can end.
TEST_F(ScreensTest, EveryLoadingStateShowsASpinner)
{
    home.writeFile("Big/inner/a.bin", 4000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    open(false);

    // The disk card while the disk is first measured.
    expectSpinner(find<QQuickItem>("diskUsageCompact"), "disk card");

    showTab(1);
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    expectSpinner(find<QQuickItem>("scanningState"), "junk scan");

    content->setProperty("selectedTab", 10);
    expectSpinner(find<QQuickItem>("analyzingState"), "breakdown");

    content->setProperty("selectedTab", 8);
    expectSpinner(find<QQuickItem>("diskExplorerView"), "explorer scan");

    // Opening a folder: its row and the "Scanning..." row under it.
    auto* explorer = find("diskExplorerView")->findChild<kv::DiskExplorerViewModel*>();
    ASSERT_TRUE(kvtest::waitUntil([&] { return explorer->rowCount() > 0 && !explorer->isScanning(); }));
    int bigRow = -1;
    for (int i = 0; i < explorer->rowCount(); ++i)
        if (explorer->data(explorer->index(i), kv::DiskExplorerViewModel::NameRole).toString() == "Big")
            bigRow = i;
    ASSERT_GE(bigRow, 0);
    explorer->toggleExpanded(bigRow);
    auto* tree = find<QQuickItem>("explorerTree");
    ASSERT_TRUE(tree);
    tree->ensurePolished();   // lays out the new rows now, without an event loop pass
    expectSpinner(tree, "explorer folder");

    // The breakdown's drill-down while its folder is listed.
    kv::DiskBreakdownViewModel* breakdown = nullptr;
    const QString withPath = breakdownCategory(breakdown, "hasPath", true);
    ASSERT_FALSE(withPath.isEmpty());
    breakdown->drillDownInto(withPath);
    expectSpinner(find<QQuickItem>("drillLoadingState"), "drill-down");
    breakdown->setShowDrillDown(false);
}

// On screen, a loading state's spinner is drawn from its first frame and turns.
TEST_F(ScreensTest, JunkScanSpinnerTurnsOnScreen)
{
    open();
    showTab(1);
    // The demo scan keeps the screen in its scanning state for two seconds
    // (the launch puts the switch back to off, so it is set here).
    kv::DemoDataService::shared().setDemoModeType("silicon");
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    auto* wheel = find<QQuickItem>("loadingWheel", find("scanningState"));
    ASSERT_TRUE(wheel && wheel->isVisible());
    QTest::qWait(20);
    const QRect box = wheel->mapRectToScene(QRectF(0, 0, wheel->width(), wheel->height())).toAlignedRect();
    const QImage first = shown->grabWindow().copy(box);
    QTest::qWait(120);
    const QImage later = shown->grabWindow().copy(box);
    kv::DemoDataService::shared().setDemoModeType("off");
    bool drawn = false;
    for (int y = 0; y < first.height() && !drawn; ++y)
        for (int x = 0; x < first.width() && !drawn; ++x)
            drawn = first.pixel(x, y) != first.pixel(0, 0);
    EXPECT_TRUE(drawn);
    EXPECT_NE(first, later);
}

TEST_F(ScreensTest, HelpMenuShowsShortcutsWholeTitlesAndItsDisabledEntry)
{
    open();
    QObject* help = find("helpMenu");
    ASSERT_TRUE(help);
    QMetaObject::invokeMethod(help, "open");
    ASSERT_TRUE(kvtest::waitUntil([&] { return help->property("opened").toBool(); }));
    QStringList titles, shortcuts;
    QObject* marketing = nullptr;
    for (int i = 0; i < help->property("count").toInt(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(help, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || entry->property("text").toString().isEmpty())
            continue;
        titles << entry->property("text").toString();
        shortcuts << entry->property("shortcutText").toString();
        if (titles.last() == "Generate Marketing Screenshots")
            marketing = entry;
    }
    EXPECT_EQ(titles, (QStringList{"Capture Current Screen", "Generate Marketing Screenshots", "Kestrelvault Help"}));
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+Shift+S", "Ctrl+Shift+M", "F1"}));
    ASSERT_TRUE(marketing);
    EXPECT_FALSE(marketing->property("enabled").toBool()); // the run starts from the affiliate portal
    QTest::qWait(50);
    const QImage shot = shown->grabWindow();
    kvtest::saveShot(shot, "help-menu");
    auto* popupItem = qvariant_cast<QQuickItem*>(help->property("contentItem"));
    ASSERT_TRUE(popupItem);
    EXPECT_EQ(kvtest::unreadableTexts(popupItem->parentItem(), shot), QStringList());
}

// The menus, alerts, sheets and pickers of the built screens, open in the
// window: every text on them reads and no title is cut short.
TEST_F(ScreensTest, MenusAlertsAndSheetsReadInPlace)
{
    home.writeFile(".local/share/Trash/files/old.bin", 4000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    home.mkdir("Projects");
    open();
    const QString homeName = QFileInfo(home.path()).fileName();

    // The sidebar's Empty Trash confirmation.
    ASSERT_TRUE(kvtest::waitUntil([&] {
        auto* row = find<QQuickItem>("trashRow");
        return row && row->isVisible();
    }));
    QMetaObject::invokeMethod(find("emptyTrashButton"), "clicked");
    QObject* emptyTrash = find("emptyTrashAlert");
    EXPECT_EQ(popupProblems(emptyTrash, "alert-empty-trash"), QStringList());
    closePopup(emptyTrash);

    // The registry with the demo rows: a row's menu, the link settings, a
    // restore confirmation, the folder picker of "Link Folder...".
    kv::DemoDataService::shared().setDemoModeType("silicon");
    showTab(5);
    QObject* rowMenu = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (rowMenu = find("linkRowMenu")) != nullptr; }));
    QMetaObject::invokeMethod(rowMenu, "open");
    EXPECT_EQ(popupProblems(rowMenu, "menu-registry-row"), QStringList());
    closePopup(rowMenu);
    QMetaObject::invokeMethod(find("settingsButton", find("linkRegistryView")), "clicked");
    QObject* settings = find("linkSettingsSheet");
    EXPECT_EQ(popupProblems(settings, "sheet-link-settings"), QStringList());
    closePopup(settings);
    QObject* picker = find("linkFolderPicker");
    QMetaObject::invokeMethod(picker, "open");
    EXPECT_EQ(popupProblems(picker, "picker-link-folder", {homeName}), QStringList());
    closePopup(picker);
    kv::DemoDataService::shared().setDemoModeType("off");

    // The breakdown's drill-down into the caches, and its confirmation.
    kv::DiskBreakdownViewModel* breakdown = nullptr;
    const QString caches = breakdownCategory(breakdown, "name", "Caches");
    ASSERT_FALSE(caches.isEmpty());
    breakdown->drillDownInto(caches);
    QObject* sheet = find("drillDownSheet");
    ASSERT_TRUE(kvtest::waitUntil([&] { return !breakdown->isDrillingDown() && !breakdown->drillDownItemList().isEmpty(); }));
    EXPECT_EQ(popupProblems(sheet, "sheet-drill-down", {home.path() + "/.cache/some-app"}), QStringList());
    QMetaObject::invokeMethod(find("drillTrashButton"), "clicked");
    QObject* confirm = find("deleteCacheConfirm");
    EXPECT_EQ(popupProblems(confirm, "alert-delete-cache"), QStringList());
    closePopup(confirm);
    breakdown->setShowDrillDown(false);

    // The explorer's row menu and its folder picker.
    showTab(8);
    QObject* explorerMenu = find("explorerRowMenu");
    QMetaObject::invokeMethod(explorerMenu, "open");
    EXPECT_EQ(popupProblems(explorerMenu, "menu-explorer-row"), QStringList());
    closePopup(explorerMenu);
    QMetaObject::invokeMethod(find("changeFolderButton"), "clicked");
    QObject* explorerPicker = find("explorerFolderPicker");
    EXPECT_EQ(popupProblems(explorerPicker, "picker-explorer", {homeName, home.path()}), QStringList());
    closePopup(explorerPicker);
}

// Every text of every built screen, as a fresh home shows it (with System
// Junk's results listed), reads at 4.5:1 against what is drawn behind it.
TEST_F(ScreensTest, TextsOfEveryScreenRead)
{
    home.writeFile("Downloads/old-installer.iso", 3'000'000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    home.writeFile(".cache/other-app/cache.bin", 300'000);
    home.writeFile("Documents/notes.txt", 2'000);
    open();
    showTab(1);
    QMetaObject::invokeMethod(find("startScanButton"), "clicked");
    ASSERT_TRUE(kvtest::waitUntil([&] {
        auto* scanning = find<QQuickItem>("scanningState");
        return !scanning || !scanning->isVisible();
    }, 20000));
    QStringList problems;
    for (int tab : {1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        if (tab != 1)
            showTab(tab);
        QTest::qWait(tab == 10 || tab == 8 || tab == 0 ? 1200 : 400);
        const QImage image = shown->grabWindow();
        kvtest::saveShot(image, QStringLiteral("contrast-tab%1").arg(tab));
        auto* screen = find<QQuickItem>("screenLoader");
        ASSERT_TRUE(screen);
        for (const QString& p : kvtest::unreadableTexts(screen, image, {}, 4.5, true))
            if (p.startsWith(QLatin1String("contrast")))
                problems << QStringLiteral("tab %1: %2").arg(tab).arg(p);
    }
    EXPECT_EQ(problems, QStringList());
}

TEST_F(ScreensTest, EveryBuiltScreenAtBothWindowSizes)
{
    home.writeFile("Downloads/old-installer.iso", 3'000'000);
    home.writeFile(".cache/some-app/cache.bin", 200'000);
    open();
    for (const QSize size : {QSize(1280, 746), QSize(1600, 1000)}) {
        shown->resize(size);
        for (int tab : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
            showTab(tab);
            QTest::qWait(tab == 10 || tab == 8 ? 800 : 250);
            kvtest::saveShot(shown->grabWindow(),
                             QStringLiteral("tab%1-%2x%3").arg(tab).arg(size.width()).arg(size.height()));
        }
    }
}

} // namespace
