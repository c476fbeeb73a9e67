#include "App/QmlRegistration.h"
#include "Performance/PerformanceViewModel.h"
#include "Platform/UserDefaults.h"
#include "support/QmlTestSupport.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace kv;

namespace {

// The performance screen in a window of its own, as tab 6 shows it.
struct Screen {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QtMessageHandler previous = nullptr;

    bool load()
    {
        registerQmlTypes();
        configureEngine(engine);
        kvtest::qmlWarnings().clear();
        previous = qInstallMessageHandler(kvtest::captureQmlWarnings);
        QQmlComponent comp(&engine);
        comp.setData("import QtQuick\nimport Kestrelvault\nPerformanceView {}\n", QUrl());
        root.reset(comp.create());
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item) {
            ADD_FAILURE() << comp.errorString().toStdString();
            return false;
        }
        window.resize(1100, 900);
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1100, 900));
        window.show();
        return true;
    }
    ~Screen()
    {
        root.reset();
        qInstallMessageHandler(previous);
    }
    PerformanceViewModel* vm() const { return root->findChild<PerformanceViewModel*>(); }
};

} // namespace

TEST(PerformanceScreen, ShowsLiveCardsAndRaisesAnAlertAtALowThreshold)
{
    UserDefaults::standard().setValue("monitoringEnabled", true);
    UserDefaults::standard().setValue("cpuThreshold", 80);
    Screen s;
    ASSERT_TRUE(s.load());
    ASSERT_NE(s.vm(), nullptr);
    for (const char* name : {"processorCard", "memoryCard", "statusStrip", "thermalCard", "maintenanceToolsCard"})
        EXPECT_NE(kvtest::findByName(s.root.get(), name), nullptr) << name;
    EXPECT_TRUE(kvtest::waitUntil([&] { return s.vm()->cpuAvailable(); }, 5000));

    // No sensors on a test machine: the thermal card shows its empty tile.
    EXPECT_TRUE(kvtest::waitUntil([&] { return !s.vm()->thermalTiles().isEmpty(); }));
    EXPECT_EQ(s.vm()->thermalTiles().value(0).toMap().value("title").toString().isEmpty(), false);

    auto* box = qobject_cast<QQuickItem*>(kvtest::findByName(s.root.get(), "healthAlertsBox"));
    ASSERT_NE(box, nullptr);
    PerformanceMetrics m = s.vm()->metrics();
    // Only the processor may raise an alert, whatever this machine's memory and disk hold.
    m.cpuUsage = 51.0;
    m.memoryUsage = 10.0;
    m.diskFreePercent = 60.0;
    UserDefaults::standard().setValue("monitoringEnabled", false);   // hold the sample still
    s.vm()->setMetricsForTest(m);
    EXPECT_FALSE(box->isVisible());
    s.vm()->setCpuThreshold(50);
    EXPECT_TRUE(kvtest::waitUntil([&] { return box->isVisible(); }));
    auto* title = kvtest::findByName(s.root.get(), "healthAlertsTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->property("text").toString().startsWith("HEALTH ALERTS (1)"));
    EXPECT_TRUE(kvtest::qmlWarnings().isEmpty()) << kvtest::qmlWarnings().join('\n').toStdString();
    UserDefaults::standard().setValue("monitoringEnabled", true);
}
