#include "Demo/DemoDataService.h"
#include "Performance/HwmonSmcTransport.h"
#include "Performance/PerformanceViewModel.h"
#include "Platform/LiveStats.h"
#include "Platform/MachineProbes.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/UserDefaults.h"
#include "Services/SystemSpecsService.h"
#include "support/QmlTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using namespace kv;

namespace {

void writeModelFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Waits until the probes the view model sent to its workers have landed.
bool probesLanded(const PerformanceViewModel& vm)
{
    return kvtest::waitUntil([&] { return !vm.probesRunning(); });
}

// One tick, and the reading it sent to a worker landed.
bool tick(PerformanceViewModel& vm)
{
    vm.updateMetrics();
    return kvtest::waitUntil([&] { return !vm.samplePending(); });
}

// Waits until the kernel's processor counters have moved past what they read
// now, so that the next reading covers an interval. They move on every tick
// of every core, so this is a few milliseconds, not the view model's gate.
bool kernelTicked()
{
    const auto total = [] {
        const auto t = LiveStats::parseProcStatTotal(MachineProbes::readKernelFile(QStringLiteral("/proc/stat")));
        return t ? t->busy + t->idle : qint64(-1);
    };
    const qint64 before = total();
    return before >= 0 && kvtest::waitUntil([&] { return total() > before; });
}

QVariantMap findChip(const QVariantList& chips, const QString& prefix)
{
    for (const QVariant& c : chips)
        if (c.toMap().value("value").toString().startsWith(prefix))
            return c.toMap();
    return {};
}

// The screen's state over services of the test's own: sensors from a
// hardware-monitor tree in a temporary folder, a disk service and a specs
// service that nothing else uses.
class ViewModel : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<SMCService> smc;
    DiskPerformanceService disks;
    std::unique_ptr<SystemSpecsService> specs{SystemSpecsService::createUnstarted()};
    PerformanceViewModel::Services services() { return {smc.get(), &disks, specs.get()}; }
    void SetUp() override
    {
        for (const char* k : {"monitoringEnabled", "cpuThreshold", "memoryThreshold", "diskSpaceThreshold", "simulateIntel", "demoModeTypeRaw"})
            UserDefaults::standard().remove(QString::fromLatin1(k));
        const QString hw = dir.filePath("hwmon/hwmon0/");
        writeModelFile(hw + "name", "k10temp\n");
        writeModelFile(hw + "temp1_label", "Tctl\n");
        writeModelFile(hw + "temp1_input", "95000\n");
        writeModelFile(hw + "fan1_input", "1850\n");
        writeModelFile(hw + "fan1_min", "1300\n");
        writeModelFile(hw + "fan1_max", "5000\n");
        writeModelFile(hw + "pwm1", "0\n");
        writeModelFile(hw + "pwm1_enable", "2\n");
        smc = std::make_unique<SMCService>(std::make_unique<HwmonSmcTransport>(dir.filePath("hwmon"), dir.filePath("thermal"),
                                                                              dir.filePath("fans.json")));
    }
};

} // namespace

TEST_F(ViewModel, AlertsFollowTheThresholdSettings)
{
    PerformanceViewModel vm(services(), nullptr);
    PerformanceMetrics m;
    m.cpuUsage = 55.7;
    m.memoryUsage = 50;
    m.diskFreePercent = 0;
    vm.setMetricsForTest(m);
    EXPECT_TRUE(vm.alerts().isEmpty());   // defaults 80 / 85 / 10
    Settings::shared().setCpuThreshold(50);
    ASSERT_EQ(vm.alerts().size(), 1);
    EXPECT_EQ(vm.alerts()[0].toMap().value("value").toString(), "55%");
    EXPECT_EQ(UserDefaults::standard().real("cpuThreshold"), 50);
    Settings::shared().setMemoryThreshold(50);
    EXPECT_EQ(vm.alerts().size(), 2);
    // Without a measured processor figure, no processor alert, whatever the threshold.
    m.cpuUsage.reset();
    vm.setMetricsForTest(m);
    EXPECT_EQ(vm.alerts().size(), 1);
    EXPECT_EQ(vm.cpuText(), "—");
}

TEST_F(ViewModel, FollowsSettingsWrittenElsewhere)
{
    PerformanceViewModel vm(services(), nullptr);
    PerformanceMetrics m;
    m.cpuUsage = 55.7;
    m.memoryUsage = 50;
    m.diskFreePercent = 50;
    vm.setMetricsForTest(m);
    ASSERT_TRUE(vm.alerts().isEmpty());
    QSignalSpy alerts(&vm, &PerformanceViewModel::alertsChanged);
    QSignalSpy silicon(&vm, &PerformanceViewModel::isArm64Changed);
    // As the settings window or QML's Settings would write it.
    Settings::shared().setCpuThreshold(50);
    EXPECT_EQ(vm.alerts().size(), 1);
    EXPECT_EQ(alerts.count(), 1);
    Settings::shared().setSimulateIntel(true);
    EXPECT_EQ(silicon.count(), 1);
    EXPECT_FALSE(vm.isArm64());
    Settings::shared().setDiskSpaceThreshold(60);
    EXPECT_EQ(vm.alerts().size(), 2);
}

TEST_F(ViewModel, LiveSampleMeasuresThisMachineAndPausedChangesNothing)
{
    PerformanceViewModel vm(services(), nullptr);
    qint64 now = 0;
    vm.setClock([&] { return now; });
    vm.screenShown();
    ASSERT_TRUE(probesLanded(vm));
    // Memory as `free` counts it: total minus available, read here from the kernel's own figures.
    const auto meminfo = [](const char* key) {
        QFile f("/proc/meminfo");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong() * 1024;
        return qint64(-1);
    };
    const qint64 total = meminfo("MemTotal:");
    const qint64 available = meminfo("MemAvailable:");
    ASSERT_GT(total, 0);
    EXPECT_EQ(vm.metrics().memoryTotal, total);
    EXPECT_NEAR(double(vm.metrics().memoryUsed), double(total - available), 0.02 * double(total));
    EXPECT_EQ(vm.metrics().memoryApp + vm.metrics().memoryWired + vm.metrics().memoryCompressed, vm.metrics().memoryUsed);
    // Free space of the disk that holds the (test's own) home folder, as statvfs gives it to users.
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(Paths::home()).constData(), &fs), 0);
    const double freePercent = double(fs.f_bavail) / double(fs.f_blocks) * 100.0;
    EXPECT_NEAR(vm.metrics().diskFreePercent, freePercent, 1.0);
    EXPECT_FALSE(findChip(vm.statusChips(), "Procs: ").isEmpty());
    EXPECT_NE(findChip(vm.statusChips(), "Procs: ").value("value").toString(), "Procs: 0");

    EXPECT_FALSE(vm.cpuAvailable());   // one reading is no interval
    ASSERT_TRUE(kernelTicked());
    now += 249;
    ASSERT_TRUE(tick(vm));   // still inside the quarter second: no reading
    EXPECT_FALSE(vm.cpuAvailable());
    now += 1;
    ASSERT_TRUE(tick(vm));   // the quarter second is up: the processor is measured
    EXPECT_TRUE(vm.cpuAvailable());
    EXPECT_GE(vm.cpuUsage(), 0);
    EXPECT_LE(vm.cpuUsage(), 100);
    const qsizetype history = vm.cpuHistoryValues().size();

    Settings::shared().setMonitoringEnabled(false);
    QSignalSpy sample(&vm, &PerformanceViewModel::sampleChanged);
    ASSERT_TRUE(tick(vm));
    EXPECT_EQ(sample.count(), 0);
    EXPECT_EQ(vm.cpuHistoryValues().size(), history);
    Settings::shared().setMonitoringEnabled(true);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(tick(vm));
    EXPECT_EQ(vm.memoryHistoryValues().size(), 30);
    EXPECT_EQ(vm.cpuHistoryValues().size(), history);   // the clock stood still
    for (int i = 0; i < 32; ++i) {
        ASSERT_TRUE(kernelTicked());
        now += 260;
        ASSERT_TRUE(tick(vm));
    }
    EXPECT_EQ(vm.cpuHistoryValues().size(), 30);
    vm.screenRemoved();
}

TEST_F(ViewModel, ThermalTilesFansAndTheirControl)
{
    PerformanceViewModel vm(services(), nullptr);
    vm.screenShown();
    ASSERT_TRUE(probesLanded(vm));
    const QVariantList tiles = vm.thermalTiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0].toMap().value("title").toString(), "CPU Temp");
    EXPECT_EQ(tiles[0].toMap().value("value").toString(), "95°C");
    EXPECT_EQ(tiles[0].toMap().value("subtitle").toString(), "Critical");
    EXPECT_EQ(tiles[1].toMap().value("value").toString(), "1850 RPM");
    EXPECT_EQ(tiles[1].toMap().value("subtitle").toString(), "Auto");

    QVariantMap fan = vm.fans().value(0).toMap();
    EXPECT_TRUE(fan.value("showAutoBadge").toBool());
    EXPECT_EQ(fan.value("sliderValue").toDouble(), 1300);
    vm.setFanTarget(0, 2500);
    fan = vm.fans().value(0).toMap();
    EXPECT_FALSE(fan.value("showAutoBadge").toBool());
    EXPECT_EQ(fan.value("targetText").toString(), "Target minimum: 2500 RPM");
    QFile enable(dir.filePath("hwmon/hwmon0/pwm1_enable"));
    ASSERT_TRUE(enable.open(QIODevice::ReadOnly));
    EXPECT_EQ(enable.readAll().trimmed(), "1");
    enable.close();

    // The screen goes away: the fan is automatic again.
    vm.screenRemoved();
    ASSERT_TRUE(enable.open(QIODevice::ReadOnly));
    EXPECT_EQ(enable.readAll().trimmed(), "2");
}

TEST_F(ViewModel, StatusChipsSayWhatIsNotAvailable)
{
    PerformanceViewModel vm(services(), nullptr);
    vm.screenShown();
    PerformanceViewModel::StatusFacts facts;
    facts.wifiKnown = facts.bluetoothKnown = true;
    facts.wifi.reason = "NetworkManager is not running";
    facts.bluetooth.reason = "No Bluetooth adapter";
    facts.power.hasBattery = true;
    facts.power.percentage = 85;
    facts.power.isCharging = false;
    vm.applyStatus(facts);
    const QVariantList chips = vm.statusChips();
    EXPECT_EQ(findChip(chips, "WiFi").value("value").toString(), "WiFi: not available");
    EXPECT_EQ(findChip(chips, "WiFi").value("tooltip").toString(), "Wi-Fi not available: NetworkManager is not running");
    EXPECT_EQ(findChip(chips, "BT").value("value").toString(), "BT: not available");
    const QVariantMap battery = findChip(chips, "Bat");
    EXPECT_EQ(battery.value("value").toString(), "Bat: 85%");
    EXPECT_EQ(battery.value("icon").toString(), "battery.100");
    EXPECT_EQ(battery.value("tooltip").toString(), "On Battery");

    facts.wifi = MachineProbes::WifiState{true, true, true, "Home", 70, {}};
    facts.bluetooth = MachineProbes::BluetoothState{true, true, {}};
    facts.power = MachineProbes::PowerState{};
    vm.applyStatus(facts);
    EXPECT_EQ(findChip(vm.statusChips(), "WiFi").value("tooltip").toString(), "SSID: Home\nSignal: 70%");
    EXPECT_EQ(findChip(vm.statusChips(), "BT").value("value").toString(), "BT: On");
    EXPECT_EQ(findChip(vm.statusChips(), "Pwr").value("value").toString(), "Pwr: AC");
    vm.screenRemoved();
}

TEST_F(ViewModel, DemoDataStaysDemoData)
{
    for (const char* mode : {"silicon", "intel"}) {
        SCOPED_TRACE(mode);
        UserDefaults::standard().setValue("demoModeTypeRaw", mode);
        PerformanceViewModel vm(services(), nullptr);
        vm.updateMetrics();
        EXPECT_GE(vm.cpuUsage(), 42);
        EXPECT_LE(vm.cpuUsage(), 48);
        EXPECT_EQ(vm.memoryUsage(), 37.5);
        EXPECT_EQ(vm.cpuHistoryValues().size(), 60);
        EXPECT_TRUE(vm.alerts().isEmpty());
        // A screen opened on demo data: the strip keeps its first values, and
        // 12 of 32 GB are in use with no split, so the bar is a bare track.
        EXPECT_EQ(findChip(vm.statusChips(), "Up").value("value").toString(), "Up: ");
        EXPECT_EQ(findChip(vm.statusChips(), "Procs").value("value").toString(), "Procs: 0");
        EXPECT_EQ(vm.metrics().memoryUsed, 12'000'000'000);
        EXPECT_EQ(vm.metrics().memoryTotal, 32'000'000'000);
        EXPECT_EQ(vm.appFraction() + vm.wiredFraction() + vm.compressedFraction(), 0.0);
        EXPECT_EQ(vm.memoryAppText(), "App: Zero bytes");
        EXPECT_EQ(vm.memoryWiredText(), "Wired: Zero bytes");
        EXPECT_EQ(vm.memoryCompressedText(), "Compr: Zero bytes");
        EXPECT_EQ(vm.memoryFreeText(), "Free: 20 GB");
    }
    UserDefaults::standard().setValue("demoModeTypeRaw", "off");
}

// A screen that read this computer, then demo data: nothing of the computer
// stays in the strip or the sensors, and it all comes back with real data.
TEST_F(ViewModel, DemoDataShowsNoFactOfThisComputer)
{
    PerformanceViewModel vm(services(), nullptr);
    specs->publish(SystemSpecsService::HardwareInfo{"Tower 9000", "Real Chip X1", "64 GB", "REALSERIAL"}, "realdisk",
                   "Real OS 1");
    PerformanceViewModel::StatusFacts facts;
    facts.wifiKnown = facts.bluetoothKnown = true;
    facts.wifi = MachineProbes::WifiState{true, true, true, "Home Network", 70, {}};
    vm.applyStatus(facts);
    vm.applyThermal(smc->getAllReadings());
    ASSERT_FALSE(vm.fans().isEmpty());
    const auto shown = [&] {
        QStringList out{vm.startupDisk()};
        for (const QVariantList& list : {vm.statusChips(), vm.thermalTiles(), vm.fans()})
            for (const QVariant& v : list)
                for (const QVariant& field : v.toMap())
                    out << field.toString();
        return out.join('|');
    };
    ASSERT_TRUE(shown().contains("Real Chip X1"));

    DemoDataService& demo = DemoDataService::shared();
    demo.setDemoModeType("silicon");
    const DemoDataService::Machine machine = demo.demoMachine();
    for (const char* own : {"Home Network", "Real Chip X1", "REALSERIAL", "Real OS 1", "realdisk", "Tctl", "RPM"})
        EXPECT_FALSE(shown().contains(own)) << own;
    EXPECT_EQ(findChip(vm.statusChips(), "OS").value("value").toString(), "OS: " + machine.osName);
    EXPECT_EQ(findChip(vm.statusChips(), "Chip").value("value").toString(), "Chip: " + machine.chip);
    EXPECT_EQ(vm.startupDisk(), machine.startupDisk);

    demo.setDemoModeType("off");
    EXPECT_TRUE(shown().contains("Real Chip X1"));
    EXPECT_TRUE(shown().contains("Home Network"));
    EXPECT_EQ(vm.startupDisk(), "realdisk");
    EXPECT_FALSE(vm.fans().isEmpty());
}

// The screen works with the services it was handed, not the process-wide ones.
TEST_F(ViewModel, UsesTheServicesItWasHanded)
{
    UserDefaults::standard().setValue("monitoringEnabled", false);
    PerformanceViewModel vm(services(), nullptr);
    QSignalSpy startup(&vm, &PerformanceViewModel::startupDiskChanged);
    specs->publish(SystemSpecsService::HardwareInfo{"Test Box", "Test Chip 9", "16 GB", "SN-1"}, "Fixture Disk", "Test OS 1");
    EXPECT_EQ(startup.count(), 1);
    EXPECT_EQ(vm.startupDisk(), "Fixture Disk");
    EXPECT_EQ(findChip(vm.statusChips(), "Chip").value("value").toString(), "Chip: Test Chip 9");
    EXPECT_EQ(findChip(vm.statusChips(), "OS").value("value").toString(), "OS: Test OS 1");

    vm.screenShown();
    EXPECT_TRUE(disks.isMonitoring());
    EXPECT_FALSE(DiskPerformanceService::shared().isMonitoring());
    vm.screenRemoved();
    EXPECT_FALSE(disks.isMonitoring());
    UserDefaults::standard().setValue("monitoringEnabled", true);
}

// The tick reads the kernel on a worker: nothing is written until the
// reading lands, and of readings sent one after another only the newest
// lands, once.
TEST_F(ViewModel, TheLiveReadingLandsLaterAndOnlyTheNewest)
{
    PerformanceViewModel vm(services(), nullptr);
    QSignalSpy sample(&vm, &PerformanceViewModel::sampleChanged);
    vm.updateMetrics();
    vm.updateMetrics();
    EXPECT_TRUE(vm.samplePending());
    EXPECT_EQ(sample.count(), 0);
    EXPECT_EQ(vm.metrics().memoryTotal, 0);
    ASSERT_TRUE(kvtest::waitUntil([&] { return !vm.samplePending(); }));
    EXPECT_EQ(sample.count(), 1);
    EXPECT_GT(vm.metrics().memoryTotal, 0);
    EXPECT_EQ(vm.memoryHistoryValues().size(), 1);
    kvtest::drainEvents();
    EXPECT_EQ(sample.count(), 1);
}
