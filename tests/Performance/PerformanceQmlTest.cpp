#include "Performance/HwmonSmcTransport.h"
#include "Performance/PerformanceViewModel.h"
#include "Services/SystemSpecsService.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QQmlContext>
#include <QImage>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>

using namespace kv;

namespace {

// The performance screen in a window of its own, as tab 6 shows it.
class PerformanceScreen : public kvtest::QmlViewTest {
protected:
    QQuickItem* root = nullptr;

    bool load()
    {
        root = show("PerformanceView {}", QSizeF(1100, 900));
        return root != nullptr;
    }
    PerformanceViewModel* vm() const { return root->findChild<PerformanceViewModel*>(); }
    // A screen too short for all its cards, held still on figures of which
    // only the processor's may raise an alert (at a threshold under 51 %).
    bool loadShortWithAlertReadyFigures()
    {
        UserDefaults::standard().setValue("monitoringEnabled", false);
        root = show("PerformanceView {}", QSizeF(1100, 500));
        if (!root)
            return false;
        PerformanceMetrics m = vm()->metrics();
        m.cpuUsage = 51.0;
        m.memoryUsage = 10.0;
        m.diskFreePercent = 60.0;
        vm()->setMetricsForTest(m);
        return true;
    }
};

} // namespace

TEST_F(PerformanceScreen, ShowsLiveCardsAndRaisesAnAlertAtALowThreshold)
{
    UserDefaults::standard().setValue("monitoringEnabled", true);
    UserDefaults::standard().setValue("cpuThreshold", 80);
    ASSERT_TRUE(load());
    ASSERT_NE(vm(), nullptr);
    for (const char* name : {"processorCard", "memoryCard", "statusStrip", "thermalCard", "maintenanceToolsCard"})
        EXPECT_NE(kvtest::findByName(root, name), nullptr) << name;
    EXPECT_TRUE(kvtest::waitUntil([&] { return vm()->cpuAvailable(); }, 20000));

    // No sensors on a test machine: the thermal card shows its empty tile.
    EXPECT_TRUE(kvtest::waitUntil([&] { return !vm()->thermalTiles().isEmpty(); }));
    EXPECT_EQ(vm()->thermalTiles().value(0).toMap().value("title").toString().isEmpty(), false);
    // Its lines keep 10 from the tile's edges rather than spreading over it.
    ASSERT_TRUE(kvtest::waitForStill(root));
    auto* tileValue = qobject_cast<QQuickItem*>(kvtest::findByName(root, "infoCardValue"));
    ASSERT_NE(tileValue, nullptr);
    QQuickItem* tileLines = tileValue->parentItem();
    EXPECT_DOUBLE_EQ(tileLines->y(), 10.0);
    EXPECT_DOUBLE_EQ(tileLines->height(), tileLines->implicitHeight());
    EXPECT_DOUBLE_EQ(tileLines->parentItem()->height(), tileLines->implicitHeight() + 20);

    auto* box = qobject_cast<QQuickItem*>(kvtest::findByName(root, "healthAlertsBox"));
    ASSERT_NE(box, nullptr);
    PerformanceMetrics m = vm()->metrics();
    // Only the processor may raise an alert, whatever this machine's memory and disk hold.
    m.cpuUsage = 51.0;
    m.memoryUsage = 10.0;
    m.diskFreePercent = 60.0;
    UserDefaults::standard().setValue("monitoringEnabled", false);   // hold the sample still
    vm()->setMetricsForTest(m);
    EXPECT_FALSE(box->isVisible());
    Settings::shared().setCpuThreshold(50);
    EXPECT_TRUE(kvtest::waitUntil([&] { return box->isVisible(); }));
    auto* title = kvtest::findByName(root, "healthAlertsTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().startsWith("HEALTH ALERTS (1)"));
    // The alert's texts stand 8 after its 20-point symbol.
    auto* alertTexts = qobject_cast<QQuickItem*>(kvtest::findByName(root, "alertValue"))->parentItem();
    EXPECT_DOUBLE_EQ(alertTexts->x(), 20.0 + 8.0);
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// With the pointer resting on a card, an alert that appears above it moves
// the scroll, not the card: a click lands on what it was aimed at.
TEST_F(PerformanceScreen, AnAlertDoesNotMoveTheCardUnderThePointer)
{
    ASSERT_TRUE(loadShortWithAlertReadyFigures());
    auto* box = qobject_cast<QQuickItem*>(kvtest::findByName(root, "healthAlertsBox"));
    auto* card = qobject_cast<QQuickItem*>(kvtest::findByName(root, "memoryCard"));
    ASSERT_TRUE(box && card);
    ASSERT_FALSE(box->isVisible());
    ASSERT_TRUE(kvtest::waitForStill(root));
    const QPointF aim = card->mapToScene(QPointF(20, 20));
    ASSERT_LT(aim.y(), 480.0) << "the card must be on screen for the pointer to rest on it";
    QTest::mouseMove(&window, aim.toPoint());
    ASSERT_TRUE(kvtest::waitForFrame(&window));

    Settings::shared().setCpuThreshold(50);
    ASSERT_TRUE(kvtest::waitUntil([&] { return box->isVisible() && box->height() > 0; }));
    EXPECT_TRUE(kvtest::waitUntil([&] { return std::abs(card->mapToScene(QPointF(20, 20)).y() - aim.y()) < 1.0; }))
        << "card moved from " << aim.y() << " to " << card->mapToScene(QPointF(20, 20)).y();
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// The processor and memory cards share a row at their own heights, the
// shorter centred beside the taller: its rows stay packed, not spread.
TEST_F(PerformanceScreen, TheShorterCardKeepsItsRowsTogether)
{
    UserDefaults::standard().setValue("monitoringEnabled", false);
    ASSERT_TRUE(load());
    auto* cpu = qobject_cast<QQuickItem*>(kvtest::findByName(root, "processorCard"));
    auto* mem = qobject_cast<QQuickItem*>(kvtest::findByName(root, "memoryCard"));
    ASSERT_TRUE(cpu && mem);
    ASSERT_TRUE(kvtest::waitForStill(root));
    ASSERT_LT(mem->implicitHeight(), cpu->implicitHeight());
    EXPECT_DOUBLE_EQ(mem->height(), mem->implicitHeight());
    EXPECT_DOUBLE_EQ(cpu->height(), cpu->implicitHeight());
    EXPECT_NEAR(mem->y() + mem->height() / 2, cpu->y() + cpu->height() / 2, 0.5);
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// Each status chip shows its whole value in the strip's adaptive columns:
// a long system or chip name wraps in its chip rather than being cut.
TEST_F(PerformanceScreen, StatusChipsShowTheirWholeValues)
{
    UserDefaults::standard().setValue("monitoringEnabled", false);
    root = show("PerformanceView {}", QSizeF(1030, 654));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(kvtest::waitUntil([&] { return vm()->statusChips().size() >= 6; }));
    ASSERT_TRUE(kvtest::waitForStill(root));
    QList<QQuickItem*> values;
    for (QQuickItem* text : kvtest::visibleTexts(root))
        if (text->objectName() == "statusChipValue")
            values << text;
    ASSERT_EQ(values.size(), vm()->statusChips().size());
    qreal widest = 0;
    for (QQuickItem* value : values) {
        widest = std::max(widest, value->implicitWidth());
        EXPECT_FALSE(value->property("truncated").toBool()) << value->property("text").toString().toStdString();
    }
    // As many columns as fit at 110 points or more with 8 between, sharing
    // the strip's width: no chip decides the columns' width.
    auto* grid = qobject_cast<QQuickItem*>(find("statusStrip"));
    ASSERT_TRUE(grid);
    const int columns = int((grid->width() + 8) / (110 + 8));
    EXPECT_EQ(grid->property("columns").toInt(), columns);
    const qreal column = (grid->width() - (columns - 1) * 8) / columns;
    // Filled from the leading edge, 8 apart: columns left over stay empty
    // at the end of the row rather than spreading the chips apart.
    for (int i = 0; i < values.size(); ++i) {
        QQuickItem* chip = values[i]->parentItem()->parentItem();
        EXPECT_NEAR(chip->width(), column, 0.5) << values[i]->property("text").toString().toStdString();
        EXPECT_NEAR(chip->mapToItem(grid, QPointF(0, 0)).x(), (i % columns) * (column + 8), 0.5) << i;
    }
    UserDefaults::standard().setValue("monitoringEnabled", true);
    if (widest < 80)
        GTEST_SKIP() << "every value here is short enough for the narrowest column";
}

// Manage, the Live switch, Flush DNS and Test Network are reached by Tab,
// show the focus ring and act on Return as a click does.
TEST_F(PerformanceScreen, ControlsAnswerTheKeyboard)
{
    UserDefaults::standard().setValue("monitoringEnabled", true);
    // A test address that cannot be used: the speed test ends before any network.
    UserDefaults::standard().setValue("speedTestBaseURL", "not a url");
    ASSERT_TRUE(load());
    auto flushes = std::make_shared<std::atomic<int>>(0);
    vm()->networkTools().setFlushRunner([flushes] {
        ++*flushes;
        return NetworkTools::FlushResult{true, {}};
    });
    QObject* sheet = find("taskManagerSheet");
    ASSERT_NE(sheet, nullptr);

    const struct {
        const char* name;
        std::function<bool()> acted;
    } cases[] = {
        {"liveSwitch", [&] { return !Settings::shared().monitoringEnabled(); }},
        {"manageButton", [&] { return sheet->property("opened").toBool(); }},
        {"flushDNSButton", [&] { return *flushes == 1 && vm()->networkTools().hasFlushResult(); }},
        {"speedTestButton", [&] { return vm()->networkTools().speedTestError().contains("not valid"); }},
    };
    for (const auto& c : cases) {
        QQuickItem* control = kvtest::tabTo(&window, c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_TRUE(kvtest::focusRingShown(control)) << c.name;
        QTest::keyClick(&window, Qt::Key_Return);
        EXPECT_TRUE(kvtest::waitUntil(c.acted)) << c.name;
        if (sheet->property("opened").toBool()) {
            QTest::keyClick(&window, Qt::Key_Escape);
            ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); }));
        }
    }
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// The gear opens the alert thresholds: each slider shows and sets its
// threshold setting, and Done closes the sheet so the gear opens it again.
TEST_F(PerformanceScreen, ThresholdSheetShowsAndSetsTheThresholds)
{
    UserDefaults::standard().setValue("cpuThreshold", 80);
    UserDefaults::standard().setValue("diskSpaceThreshold", 10);
    ASSERT_TRUE(load());
    QObject* sheet = find("thresholdSheet");
    ASSERT_NE(sheet, nullptr);
    for (int round = 0; round < 2; ++round) {
        click("thresholdSettingsButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); })) << round;
        auto* cpu = qobject_cast<QQuickItem*>(find("thresholdSlider_cpu"));
        auto* disk = qobject_cast<QQuickItem*>(find("thresholdSlider_disk"));
        ASSERT_NE(cpu, nullptr);
        ASSERT_NE(disk, nullptr);
        EXPECT_EQ(cpu->property("value").toDouble(), Settings::shared().cpuThreshold());
        EXPECT_EQ(disk->property("value").toDouble(), Settings::shared().diskSpaceThreshold());
        // A step of the slider lands in the setting, the other thresholds stay.
        const double before = Settings::shared().cpuThreshold();
        const double memory = Settings::shared().memoryThreshold();
        cpu->forceActiveFocus();
        QTest::keyClick(&window, Qt::Key_Left);
        EXPECT_TRUE(kvtest::waitUntil([&] { return Settings::shared().cpuThreshold() == before - 5; })) << Settings::shared().cpuThreshold();
        EXPECT_EQ(Settings::shared().memoryThreshold(), memory);
        EXPECT_EQ(Settings::shared().diskSpaceThreshold(), 10);
        if (round == 0) {
            // Every control lies inside the panel it belongs to.
            auto* panel = sheet->property("background").value<QQuickItem*>();
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(kvtest::waitForStill(sheet));
            kvtest::saveShot(window.grabWindow(), "threshold-sheet");
            const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            EXPECT_EQ(box.size(), QSizeF(350, 280)) << "the panel is drawn at its own size";
            for (const char* name : {"thresholdSlider_cpu", "thresholdSlider_disk", "thresholdDoneButton"}) {
                auto* item = qobject_cast<QQuickItem*>(find(name));
                ASSERT_NE(item, nullptr) << name;
                const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                EXPECT_TRUE(box.contains(r)) << name << " at y " << r.top() << "-" << r.bottom()
                                             << ", the panel at y " << box.top() << "-" << box.bottom();
            }
        }
        click("thresholdDoneButton");
        ASSERT_TRUE(kvtest::waitUntil([&] { return !sheet->property("visible").toBool(); })) << round;
        EXPECT_FALSE(root->property("showSettings").toBool());
    }
}

namespace {

// What `label` is drawn in, and on, in `image` of `window`.
kvtest::TextColours drawnColours(const QImage& image, QQuickWindow& window, QQuickItem* label)
{
    const qreal dpr = window.devicePixelRatio();
    const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
    return kvtest::textColours(image, QRect((box.topLeft() * dpr).toPoint(), (box.bottomRight() * dpr).toPoint()));
}

} // namespace

// The threshold sheet's labels and an alert's suggestion read as given (the
// platform's gray reads at 5.1:1 on the sheet and more on the alert card),
// so they are drawn in that gray, not a lighter one.
TEST_F(PerformanceScreen, GrayLabelsOfTheSheetAndTheAlertsAreDrawnAsGiven)
{
    window.setColor(Qt::black);   // the main window's, behind the screen
    ASSERT_TRUE(loadShortWithAlertReadyFigures());
    Settings::shared().setCpuThreshold(50);
    auto* suggestion = qobject_cast<QQuickItem*>(find("alertSuggestion"));
    ASSERT_TRUE(kvtest::waitUntil([&] {
        suggestion = qobject_cast<QQuickItem*>(find("alertSuggestion"));
        return suggestion && suggestion->isVisible();
    }));
    const QColor gray("#8E8E93");
    std::vector<QQuickItem*> labels{suggestion};
    ASSERT_TRUE(kvtest::waitForStill(root));
    QImage image = window.grabWindow();
    kvtest::saveShot(image, "alert-suggestion");
    std::vector<kvtest::TextColours> drawn{drawnColours(image, window, suggestion)};

    click("thresholdSettingsButton");
    QObject* sheet = find("thresholdSheet");
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    image = window.grabWindow();
    kvtest::saveShot(image, "threshold-sheet-labels");
    for (const char* key : {"thresholdLabel_cpu", "thresholdLabel_memory", "thresholdLabel_disk"}) {
        auto* label = qobject_cast<QQuickItem*>(find(key));
        ASSERT_TRUE(label) << key;
        labels.push_back(label);
        drawn.push_back(drawnColours(image, window, label));
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->property("text").toString().toStdString());
        EXPECT_EQ(labels[i]->property("color").value<QColor>().name(), gray.name());
        EXPECT_GE(kvtest::contrastRatio(gray, drawn[i].background), 4.5) << drawn[i].background.name().toStdString();
        EXPECT_LE(drawn[i].ink.red(), gray.red() + 1) << drawn[i].ink.name().toStdString();
        EXPECT_GE(drawn[i].ink.red(), gray.red() - 24) << drawn[i].ink.name().toStdString();
    }
}

// The control holding the focus stays in sight: Down on the Live switch,
// which takes no arrows, and an alert appearing above the pointer's card
// may scroll the screen, but never the switch out of it.
TEST_F(PerformanceScreen, TheFocusedControlStaysInSight)
{
    ASSERT_TRUE(loadShortWithAlertReadyFigures());
    auto* view = qobject_cast<QQuickItem*>(find("performanceScroll"));
    auto* card = qobject_cast<QQuickItem*>(find("memoryCard"));
    auto* box = qobject_cast<QQuickItem*>(find("healthAlertsBox"));
    ASSERT_TRUE(view && card && box);
    QQuickItem* live = kvtest::tabTo(&window, "liveSwitch");
    ASSERT_NE(live, nullptr);
    const auto inSight = [&] {
        const QRectF r = live->mapRectToItem(view, QRectF(0, 0, live->width(), live->height()));
        return r.top() >= 0 && r.bottom() <= view->height();
    };
    const auto where = [&] { return live->mapToItem(view, QPointF(0, 0)).y(); };
    ASSERT_TRUE(kvtest::waitForStill(root));
    ASSERT_TRUE(inSight());

    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&window, Qt::Key_Down);
    ASSERT_TRUE(kvtest::waitForStill(root));
    EXPECT_TRUE(inSight()) << "the switch at y " << where();
    EXPECT_TRUE(live->hasActiveFocus());

    // From the top again, the pointer resting on a card below where the
    // alert will appear.
    view->property("contentItem").value<QObject*>()->setProperty("contentY", 0);
    ASSERT_TRUE(kvtest::waitForStill(root));
    ASSERT_TRUE(inSight());
    QTest::mouseMove(&window, card->mapToScene(QPointF(20, 20)).toPoint());
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    Settings::shared().setCpuThreshold(50);
    ASSERT_TRUE(kvtest::waitUntil([&] { return box->isVisible() && box->height() > 0; }));
    ASSERT_TRUE(kvtest::waitForStill(root));
    EXPECT_TRUE(inSight()) << "the switch at y " << where();
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// One fan from a hardware-monitor tree of the test's own, under the fan cards.
class FanCards : public kvtest::QmlViewTest {
protected:
    std::unique_ptr<SMCService> smc;
    DiskPerformanceService disks;
    std::unique_ptr<SystemSpecsService> specs{SystemSpecsService::createUnstarted()};
    std::unique_ptr<PerformanceViewModel> vm;
    QQuickItem* root = nullptr;

    bool load()
    {
        const QString hw = "sensors/hwmon/hwmon0/";
        home.writeFile(hw + "name", QByteArray("nct6775\n"));
        home.writeFile(hw + "fan1_input", QByteArray("1850\n"));
        home.writeFile(hw + "fan1_min", QByteArray("1300\n"));
        home.writeFile(hw + "fan1_max", QByteArray("5000\n"));
        home.writeFile(hw + "pwm1", QByteArray("0\n"));
        home.writeFile(hw + "pwm1_enable", QByteArray("2\n"));
        const QString base = home.path() + "/sensors/";
        smc = std::make_unique<SMCService>(
            std::make_unique<HwmonSmcTransport>(base + "hwmon", base + "thermal", base + "fans.json"));
        vm = std::make_unique<PerformanceViewModel>(PerformanceViewModel::Services{smc.get(), &disks, specs.get()},
                                                    nullptr);
        vm->screenShown();
        if (!kvtest::waitUntil([&] { return !vm->probesRunning() && vm->fans().size() == 1; }))
            return false;
        engine.rootContext()->setContextProperty("fanVm", vm.get());
        root = show("FanControlCard { vm: fanVm }", QSizeF(700, 300));
        return root != nullptr;
    }
    void TearDown() override
    {
        // The cards go before the view model they read.
        delete root;
        root = nullptr;
        if (vm)
            vm->screenRemoved();
        kvtest::QmlViewTest::TearDown();
    }
};

// Held down, the slider follows the pointer step after step; every step
// publishes the fans again, which must not build the slider anew under it.
TEST_F(FanCards, TheSliderFollowsTheDragStepByStep)
{
    ASSERT_TRUE(load());
    auto* slider = qobject_cast<QQuickItem*>(find("fanSlider"));
    ASSERT_NE(slider, nullptr);
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_NE(handle, nullptr);
    const QPointF start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2));
    const QPointF end = slider->mapToScene(QPointF(slider->width() - slider->property("rightPadding").toReal(),
                                                   slider->height() / 2));
    QTest::mousePress(&window, Qt::LeftButton, {}, start.toPoint());
    for (int i = 1; i <= 10; ++i) {
        QTest::mouseMove(&window, (start + (end - start) * i / 10.0).toPoint());
        kvtest::drainEvents();
    }
    QTest::mouseRelease(&window, Qt::LeftButton, {}, end.toPoint());
    kvtest::drainEvents();
    EXPECT_EQ(qobject_cast<QQuickItem*>(find("fanSlider")), slider);
    EXPECT_EQ(vm->fans().value(0).toMap().value("sliderValue").toDouble(), 5000);
    EXPECT_EQ(slider->property("value").toDouble(), 5000);
    EXPECT_EQ(vm->fans().value(0).toMap().value("targetText").toString(), "Target minimum: 5000 RPM");
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    kvtest::saveShot(window.grabWindow(), "fan-cards-dragged");

    // "Auto" gives the fan back to the system and the slider to its least.
    click("fanAutoButton");
    EXPECT_EQ(slider->property("value").toDouble(), 1300);
    auto* fill = qobject_cast<QQuickItem*>(find("fanSliderFill"));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->property("color").value<QColor>(), QColor("#64D2FF"));   // the theme's cyan
}

// While a tool runs, its row shows a spinner that the software renderer
// draws (the style's busy indicator drew nothing there): light ticks stand
// out of the row's dark fill where the spinner sits, and it turns.
TEST_F(PerformanceScreen, RunningToolsShowASpinnerThatIsDrawn)
{
    root = show(R"(Rectangle {
        color: Theme.windowBackground
        MaintenanceToolsCard {
            anchors.fill: parent
            tools: QtObject {
                property bool isFlushingDNS: true
                property bool isSpeedTesting: true
                property bool hasFlushResult: false
                property bool flushSucceeded: false
                property string flushMessage: ""
                property string flushReason: ""
                property real networkDownloadSpeed: 0
                property real networkUploadSpeed: 0
                property real pingLatency: 0
                property real packetLoss: -1
                property string pingError: ""
                property string speedTestError: ""
                function flushDNS() {}
                function testNetworkSpeed() {}
            }
        }
    })", QSizeF(700, 420));
    ASSERT_TRUE(root);
    for (const char* name : {"flushSpinner", "speedTestSpinner"}) {
        auto* spinner = qobject_cast<QQuickItem*>(find(name));
        ASSERT_TRUE(spinner) << name;
        ASSERT_TRUE(spinner->isVisible()) << name;
        auto* wheel = qobject_cast<QQuickItem*>(kvtest::findByName(spinner, "loadingWheel"));
        ASSERT_TRUE(wheel);
        const qreal start = wheel->rotation();
        EXPECT_TRUE(kvtest::waitUntil([&] { return wheel->rotation() != start; })) << name << " does not turn";
        ASSERT_TRUE(kvtest::waitForFrame(&window));
        const QImage grab = window.grabWindow();
        kvtest::saveShot(grab, QStringLiteral("maintenance-%1").arg(name));
        const QRect box = spinner->mapRectToScene(spinner->boundingRect()).toAlignedRect();
        ASSERT_GE(box.width(), 12) << name;
        int lit = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                lit += qGray(grab.pixel(x, y)) > 90;
        EXPECT_GT(lit, 6) << name << " draws nothing";
    }
}

// A finished speed test lays its figures out in two equal columns across
// the status width: the ping and loss column starts halfway along.
TEST_F(PerformanceScreen, SpeedResultsShareTheStatusWidth)
{
    root = show(R"(Rectangle {
        color: Theme.windowBackground
        MaintenanceToolsCard {
            anchors.fill: parent
            tools: QtObject {
                property bool isFlushingDNS: false
                property bool isSpeedTesting: false
                property bool hasFlushResult: false
                property bool flushSucceeded: false
                property string flushMessage: ""
                property string flushReason: ""
                property real networkDownloadSpeed: 195.5
                property real networkUploadSpeed: 206.5
                property real pingLatency: 11
                property real packetLoss: 0
                property string pingError: ""
                property string speedTestError: ""
                function flushDNS() {}
                function testNetworkSpeed() {}
            }
        }
    })", QSizeF(900, 300));
    ASSERT_TRUE(root);
    auto* grid = qobject_cast<QQuickItem*>(find("speedTestResults"));
    auto* ping = qobject_cast<QQuickItem*>(find("pingResults"));
    ASSERT_TRUE(grid && ping);
    ASSERT_TRUE(kvtest::waitForStill(root));
    ASSERT_GT(grid->width(), 200.0);
    EXPECT_NEAR(ping->x(), (grid->width() - 8) / 2 + 8, 1.0);
}

// The process monitor's header band follows the sheet's rounded top and
// meets the list square: its bottom corners are the band's own dark fill.
TEST_F(PerformanceScreen, ProcessMonitorHeaderMeetsTheListSquare)
{
    ASSERT_TRUE(load());
    QObject* sheet = find("taskManagerSheet");
    ASSERT_NE(sheet, nullptr);
    root->setProperty("showTaskManager", true);
    ASSERT_TRUE(kvtest::waitUntil([&] { return sheet->property("opened").toBool(); }));
    auto* band = qobject_cast<QQuickItem*>(find("processMonitorHeader"));
    ASSERT_TRUE(band);
    ASSERT_TRUE(kvtest::waitForStill(sheet));
    ASSERT_TRUE(kvtest::waitForFrame(&window));
    const QImage grab = window.grabWindow();
    kvtest::saveShot(grab, "process-monitor-header");
    const auto at = [&](qreal x, qreal y) {
        const QPoint p = band->mapToScene(QPointF(x, y)).toPoint();
        return grab.pixel(p) & 0xffffffu;
    };
    const qreal bottom = band->height() - 1;
    const QRgb middle = at(band->width() / 2, bottom);
    EXPECT_EQ(at(1, bottom), middle);
    EXPECT_EQ(at(band->width() - 2, bottom), middle);
    // The list below is lighter than the band.
    EXPECT_GT(qGray(at(band->width() / 2, band->height() + 1)), qGray(middle));
    root->setProperty("showTaskManager", false);
}
