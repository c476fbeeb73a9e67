#include "App/Launch.h"
#include "App/QmlRegistration.h"
#include "Cleanup/CleanupService.h"
#include "Linking/MoveAndLinkSheetModel.h"
#include "CleanupFixture.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"
#include "support/TempHome.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QPointer>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The System Junk screen goes through its states (before the first scan,
// results, filtered to nothing) without a QML warning.
TEST(CleanupViewQml, StatesLoadWithoutWarnings)
{
    kvtest::TempHome home;
    home.writeFile(".cache/browser-data/blob", 300'000);
    home.writeFile(".local/state/app/logs/app-logs/blob", 150'000);
    QQmlEngine engine;
    kvtest::qmlWarnings().clear();
    auto previous = qInstallMessageHandler(kvtest::captureQmlWarnings);

    QString error;
    std::unique_ptr<QObject> window = kvtest::createMainWindow(engine, true, &error);
    ASSERT_TRUE(window) << error.toStdString();
    QObject* content = window->findChild<QObject*>("contentView");
    ASSERT_TRUE(content);
    content->setProperty("selectedTab", 1);
    kvtest::drainEvents();
    auto* service = window->findChild<kv::CleanupService*>();
    ASSERT_TRUE(service);
    service->setLocationsOverride(kvtest::fixtureLocations(home));
    QObject* start = window->findChild<QObject*>("startScanButton");
    ASSERT_TRUE(start);
    QMetaObject::invokeMethod(start, "clicked");
    QObject* vm = window->findChild<QObject*>("cleanupViewModel");
    ASSERT_TRUE(vm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->property("visibleCount").toInt() == 2; }, 10000));
    EXPECT_TRUE(kvtest::waitUntil([&] { return window->findChild<QObject*>("cleanupResultList") != nullptr; }));
    vm->setProperty("filterText", "nothing matches this");
    kvtest::waitForFrame(qobject_cast<QQuickWindow*>(window.get()));
    vm->setProperty("filterText", "");
    vm->setProperty("sortOrder", 2);
    kvtest::waitForFrame(qobject_cast<QQuickWindow*>(window.get()));
    content->setProperty("selectedTab", 0);
    kvtest::waitForFrame(qobject_cast<QQuickWindow*>(window.get()));
    kvtest::drainEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join("\\n").toStdString();
}

// The main window on the System Junk screen, its scan over the fixture's places.
class CleanupWindowTest : public kvtest::MainWindowTest {
protected:
    kv::CleanupService* openJunkScreen()
    {
        open();
        content->setProperty("selectedTab", 1);
        kvtest::drainEvents();
        auto* service = window->findChild<kv::CleanupService*>();
        if (service)
            service->setLocationsOverride(kvtest::fixtureLocations(home));
        return service;
    }
};

// By keyboard alone: Start Scan, Scan Again and a row's check box each show
// the focus ring when Tab reaches them and answer Return.
TEST_F(CleanupWindowTest, ButtonsAndCheckBoxesAnswerTheKeyboard)
{
    auto* service = openJunkScreen();
    ASSERT_TRUE(service);
    QObject* vm = window->findChild<QObject*>("cleanupViewModel");
    ASSERT_TRUE(vm);
    auto pressReturnOn = [&](const char* name) {
        QQuickItem* button = kvtest::tabTo(win, QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(kvtest::focusRingShown(button)) << name;
        kvtest::saveShot(win->grabWindow(), QStringLiteral("focus-%1").arg(name));
        QTest::keyClick(win, Qt::Key_Return);
    };

    // Nothing to find: the clean state's Scan Again.
    pressReturnOn("startScanButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->hasScanned() && !service->isScanning(); }, 10000));
    home.writeFile(".cache/browser-data/blob", 300'000);
    pressReturnOn("scanAgainButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->property("visibleCount").toInt() == 1; }, 10000));
    ASSERT_TRUE(kvtest::waitForStill(window->findChild<QQuickItem*>("screenLoader")));

    const int selected = vm->property("selectedCount").toInt();
    pressReturnOn("rowCheckbox");
    EXPECT_NE(vm->property("selectedCount").toInt(), selected);
    QTest::keyClick(win, Qt::Key_Space);
    EXPECT_EQ(vm->property("selectedCount").toInt(), selected);

    // The filter field names itself to screen readers, not only by its placeholder.
    QAccessible::setActive(true);
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(window->findChild<QQuickItem*>("filterField"));
    EXPECT_EQ(field ? field->text(QAccessible::Name) : QString(), "Filter by name");
    QAccessible::setActive(false);
}

// "Filter by name..." is a plain field: no box of its own behind it, and its
// text starts at the field's own left edge, with no inset.
TEST_F(CleanupWindowTest, TheNameFilterIsAPlainField)
{
    home.writeFile(".cache/browser-data/blob", 300'000);
    auto* service = openJunkScreen();
    ASSERT_TRUE(service);
    service->scanForCleanableItems();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isScanning() && service->itemCount() == 1; }, 10000));
    QQuickItem* field = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (field = window->findChild<QQuickItem*>("filterField")) && field->isVisible(); }));
    auto* bar = window->findChild<QQuickItem*>("filterBar");
    ASSERT_TRUE(bar);
    ASSERT_TRUE(kvtest::waitForStill(window->findChild<QQuickItem*>("screenLoader")));
    const QImage shot = win->grabWindow();
    kvtest::saveShot(shot, "cleanup-filter-field");
    const qreal dpr = win->effectiveDevicePixelRatio();
    const QRectF f = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const QRectF b = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    auto at = [&](qreal x, qreal y) { return QColor(shot.pixel(QPoint(int(x * dpr), int(y * dpr)))); };
    // Past the placeholder, inside the field: the bar's own colour, as above the field.
    EXPECT_EQ(at(f.right() - 3, f.center().y()), at(f.right() - 3, b.top() + 2));
    // The placeholder's first ink lies at the field's left edge.
    int firstInk = -1;
    for (int x = int((f.left() - 4) * dpr); x < int(f.right() * dpr) && firstInk < 0; ++x)
        for (int y = int(f.top() * dpr); y < int(f.bottom() * dpr); ++y)
            if (qGray(shot.pixel(x, y)) > 90) {
                firstInk = x;
                break;
            }
    ASSERT_GE(firstInk, 0) << "no placeholder drawn";
    EXPECT_LE(std::abs(firstInk / dpr - f.left()), 1.5) << "text at " << firstInk / dpr << ", field at " << f.left();
}

// The bottom bar leaves 60 points more at its trailing side than its 16 on
// the others, also with no camera button in the corner.
TEST_F(CleanupWindowTest, TheBottomBarKeepsSixtyMorePointsAtTheTrailingSide)
{
    home.writeFile(".cache/browser-data/blob", 300'000);
    auto* service = openJunkScreen();
    ASSERT_TRUE(service);
    service->scanForCleanableItems();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isScanning() && service->itemCount() == 1; }, 10000));
    QQuickItem* clean = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (clean = find<QQuickItem>("cleanButton")) && clean->isVisible(); }));
    ASSERT_TRUE(kvtest::waitForStill(window->findChild<QQuickItem*>("screenLoader")));
    kvtest::saveShot(win->grabWindow(), "cleanup-bottom-bar");
    QQuickItem* bar = find<QQuickItem>("cleanupSelectionBar");
    ASSERT_TRUE(bar && bar->parentItem());
    const QRectF c = clean->mapRectToScene(QRectF(0, 0, clean->width(), clean->height()));
    const QRectF f = bar->parentItem()->mapRectToScene(QRectF(0, 0, bar->parentItem()->width(), bar->parentItem()->height()));
    EXPECT_DOUBLE_EQ(f.right(), win->width());
    EXPECT_DOUBLE_EQ(f.right() - c.right(), 16 + 60);
    EXPECT_DOUBLE_EQ(f.bottom() - c.bottom(), 16);
}

// A move-and-link sheet opened after a successful move starts afresh: no
// success line before anything moved, and the first move's completion
// removes its own item.
TEST_F(CleanupWindowTest, EachLinkActionOpensAFreshSheet)
{
    home.writeFile(".cache/first-cache/blob", 300'000);
    home.writeFile(".cache/second-cache/blob", 200'000);
    const QString drive = home.mkdir("Backup Drive");
    auto* service = openJunkScreen();
    ASSERT_TRUE(service);
    service->scanForCleanableItems();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isScanning() && service->itemCount() == 2; }, 10000));
    QObject* view = kvtest::findByName(window.get(), "cleanupView");
    ASSERT_TRUE(view);
    auto itemNamed = [&](const QString& name) {
        for (const auto& i : service->cleanableItems())
            if (i.name == name)
                return i;
        return kv::CleanableItem{};
    };
    auto openSheet = [&](const kv::CleanableItem& item) -> QObject* {
        QMetaObject::invokeMethod(view, "startLink", Q_ARG(QVariant, item.id.toString(QUuid::WithoutBraces)),
                                  Q_ARG(QVariant, item.path));
        QObject* found = nullptr;
        kvtest::waitUntil([&] {
            for (QObject* o : view->findChildren<QObject*>("moveAndLinkSheet"))
                if (o->property("opened").toBool())
                    found = o;
            return found != nullptr;
        });
        return found;
    };

    const kv::CleanableItem first = itemNamed("first-cache");
    // The sheet goes away once closed.
    QPointer<QObject> sheet = openSheet(first);
    ASSERT_TRUE(sheet);
    auto* model = sheet->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(model);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingDrives(); }, 10000));
    model->chooseCustomFolder(drive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->customPath().isEmpty(); }, 10000));
    model->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->showSuccess(); }, 20000)) << model->error().toStdString();
    EXPECT_TRUE(kvtest::findByName(sheet, "sheetSuccess")->property("visible").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->property("opened").toBool(); }, 10000));
    // The moved item leaves the list (its original now lies in the Trash).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->item(first.id); }, 10000));
    ASSERT_TRUE(itemNamed("second-cache").path.endsWith("second-cache"));

    QObject* next = openSheet(itemNamed("second-cache"));
    ASSERT_TRUE(next);
    ASSERT_TRUE(kvtest::waitUntil([&] { return next->findChild<kv::MoveAndLinkSheetModel*>() != nullptr; }));
    auto* nextModel = next->findChild<kv::MoveAndLinkSheetModel*>();
    ASSERT_TRUE(nextModel);
    EXPECT_FALSE(nextModel->showSuccess());
    EXPECT_FALSE(kvtest::findByName(next, "sheetSuccess")->property("visible").toBool());
    EXPECT_EQ(nextModel->files(), QStringList{itemNamed("second-cache").path});
    QMetaObject::invokeMethod(next, "close");
}

} // namespace

namespace {

// The summary counts follow the service and a listing failure shows the
// permission panel; "Review Results" closes the sheet and picks tab 1.
TEST(SmartScanResultsQml, CountsPanelAndReviewButton)
{
    kvtest::TempHome home;
    home.writeFile(".cache/big/blob", 60'000'000);
    kv::JunkLocations l = kvtest::fixtureLocations(home);
    l.logs = home.writeFile("Logs", QByteArray("not a folder"));
    kv::CleanupService service;
    service.setLocationsOverride(l);
    service.scanForCleanableItems();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.isScanning(); }, 10000));

    kv::registerQmlTypes();
    QQmlEngine engine;
    kv::configureEngine(engine);
    QQmlComponent comp(&engine);
    comp.setData("import QtQuick\nimport Kestrelvault\nSmartScanResultsView { width: 560; height: 640 }\n", QUrl());
    std::unique_ptr<QObject> sheet(comp.create());
    ASSERT_TRUE(sheet) << comp.errorString().toStdString();
    sheet->setProperty("cleanupService", QVariant::fromValue(&service));
    kvtest::drainEvents();

    EXPECT_EQ(sheet->findChild<QObject*>("systemJunkCard")->property("count").toInt(), 1);
    EXPECT_EQ(sheet->findChild<QObject*>("largeFilesCard")->property("count").toInt(), 1);
    EXPECT_EQ(sheet->findChild<QObject*>("downloadsCard")->property("count").toInt(), 0);
    EXPECT_EQ(sheet->findChild<QObject*>("duplicatesCard")->property("count").toInt(), 0);
    EXPECT_TRUE(sheet->findChild<QObject*>("scanWarningPanel")->property("visible").toBool());
    EXPECT_TRUE(sheet->findChild<QObject*>("openSettingsButton")->property("visible").toBool());
    // White titles read on their fills ("Review Results" on its blue).
    QQuickWindow window;
    window.setColor(QColor(0x1e, 0x1e, 0x1e));
    qobject_cast<QQuickItem*>(sheet.get())->setParentItem(window.contentItem());
    EXPECT_EQ(kvtest::whiteTextsOnWeakFills(qobject_cast<QQuickItem*>(sheet.get())), QStringList());
    qobject_cast<QQuickItem*>(sheet.get())->setParentItem(nullptr);

    QMetaObject::invokeMethod(sheet->findChild<QObject*>("reviewResultsButton"), "clicked");
    EXPECT_FALSE(sheet->property("isPresented").toBool());
    EXPECT_EQ(sheet->property("selectedTab").toInt(), 1);
}

// A row's link button shows its own tip under the pointer, not the row's
// "Drag to copy" tip; off the button, the row's tip comes back.
TEST_F(CleanupWindowTest, TheLinkButtonsOwnTipWinsOverTheRows)
{
    home.writeFile(".cache/browser-data/blob", 300'000);
    auto* service = openJunkScreen();
    ASSERT_TRUE(service);
    service->scanForCleanableItems();
    QQuickItem* button = nullptr;
    ASSERT_TRUE(kvtest::waitUntil([&] { return (button = find<QQuickItem>("linkButton")) != nullptr; }, 10000));
    QQuickItem* row = button->parentItem();
    while (row && !row->property("isBackedUp").isValid())
        row = row->parentItem();
    ASSERT_TRUE(row);
    ASSERT_TRUE(kvtest::waitForStill(row));
    const auto tip = [&] { return engine.property("_q_QQuickToolTip").value<QObject*>(); };
    const auto tipShows = [&](const QString& text) {
        return tip() && tip()->property("visible").toBool() && tip()->property("text").toString() == text;
    };
    QQmlProperty rowTip(row, "ToolTip.visible", qmlContext(row));

    // The pointer comes over the row first, then rests on the button.
    QTest::mouseMove(win, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    ASSERT_TRUE(kvtest::waitUntil([&] { return tipShows("Drag to copy to another location"); }));
    QTest::mouseMove(win, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipShows("Tetherfold™ - offload to external drive"); }));
    EXPECT_FALSE(rowTip.read().toBool()) << "the row's tip takes the pointer from the button";
    QTest::mouseMove(win, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    EXPECT_TRUE(kvtest::waitUntil([&] { return tipShows("Drag to copy to another location"); }));
}

} // namespace
