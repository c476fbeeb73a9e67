/*
 * Samples the machine for the performance screen and turns the figures into the texts and lists
 * the view draws. A timer tick runs updateMetrics, which takes a demo sample or sends readLive to
 * a worker; applyLive then writes the result into the members, and after it the slower sensor and
 * status probes start. The chip, tile, fan and alert lists are cached, and the publish functions
 * signal only when a rebuilt list differs. screenShown and screenRemoved belong together: they
 * start and stop the disk monitoring, and leaving hands the fans back.
 */
#include "Performance/PerformanceViewModel.h"

#include "Demo/DemoDataService.h"
#include "Format/ByteFormat.h"
#include "Platform/Background.h"
#include "Platform/MachineProbes.h"
#include "Platform/SystemFacts.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Volumes.h"
#include "Services/SystemSpecsService.h"

#include <QSysInfo>
#include <chrono>

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kv {

namespace {

// At one tick a second this is about half a minute of history.
constexpr int historyLength = 30;

QByteArray readProcStat() { return MachineProbes::readKernelFile(QStringLiteral("/proc/stat")); }

bool machineIsArm64()
{
    struct utsname u {};
    if (::uname(&u) != 0)
        return false;
    return QByteArray(u.machine).startsWith("arm64");
}

// Removes one value at most, which keeps the limit as long as the list came in no longer than it:
// with 30 values held, the 31st pushes out the oldest.
void appendBounded(QList<double>& history, double v)
{
    history << v;
    if (history.size() > historyLength)
        history.removeFirst();
}

// An empty tooltip is replaced by the value text.
QVariantMap chip(const QString& icon, const QString& value, const QString& color, const QString& tooltip)
{
    return QVariantMap{{QStringLiteral("icon"), icon},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("tooltip"), tooltip.isEmpty() ? value : tooltip}};
}

QVariantMap tile(const QString& title, const QString& value, const QString& icon, const QString& color,
                 const QString& subtitle)
{
    return QVariantMap{{QStringLiteral("title"), title},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("icon"), icon},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("subtitle"), subtitle}};
}

} // namespace

PerformanceViewModel::Services PerformanceViewModel::Services::shared()
{
    return Services{&SMCService::shared(), &DiskPerformanceService::shared(), &SystemSpecsService::shared()};
}

PerformanceViewModel::PerformanceViewModel(QObject* parent)
    : PerformanceViewModel(Services::shared(), parent)
{
}

// The services are used without a null check, specs already here through buildStatusChips, so all
// three pointers must be set and must outlive this object.
PerformanceViewModel::PerformanceViewModel(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_nowMs([] {
        // A steady clock, so that a change of the system time cannot open or close the
        // quarter-second gate in applyLive.
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    })
{
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PerformanceViewModel::updateMetrics);
    // The system and processor chips are drawn from the specs service, so the strip is rebuilt
    // when it publishes.
    connect(m_services.specs, &SystemSpecsService::specsPublished, this, [this] {
        publishStatus();
        emit startupDiskChanged();
    });
    // Built without signals, so the first binding finds the lists filled, and later publishes have
    // something to compare with.
    m_statusChips = buildStatusChips();
    m_thermalTiles = buildThermalTiles();
    m_fans = buildFans();
    // Demo data on or off, or another persona: the strip, the sensors and the
    // startup disk follow at once, not at the next reading.
    DemoDataService& demo = DemoDataService::shared();
    for (auto changed : {&DemoDataService::demoStateChanged, &DemoDataService::profileChanged})
        connect(&demo, changed, this, [this] {
            publishStatus();
            publishThermal();
        });
    // A key written anywhere (the settings window, another screen, QML's
    // Settings) reaches this screen through the key's own signal.
    Settings& settings = Settings::shared();
    connect(&settings, &Settings::simulateIntelChanged, this, &PerformanceViewModel::isArm64Changed);
    // activeAlerts reads the thresholds on each call, so judging the last sample again is enough
    // and no new reading is needed.
    for (auto changed :
         {&Settings::cpuThresholdChanged, &Settings::memoryThresholdChanged, &Settings::diskSpaceThresholdChanged})
        connect(&settings, changed, this, &PerformanceViewModel::publishAlerts);
}

PerformanceViewModel::~PerformanceViewModel()
{
    // Destroyed while still on screen: the fans and the disk monitoring are released as on a
    // normal leave.
    if (m_shown)
        screenRemoved();
    // A sensor reading still running uses the sensor service; let it end first.
    m_sensorPool.waitForDone();
}

// The early return also matters for the timer: starting it again for an unchanged value would
// begin its second anew and delay the next tick.
void PerformanceViewModel::setActive(bool on)
{
    if (m_active == on)
        return;
    m_active = on;
    updateTimer();
    emit activeChanged();
}

void PerformanceViewModel::updateTimer()
{
    // Nothing is sampled while the screen cannot be seen.
    if (m_shown && m_active)
        m_timer.start();
    else
        m_timer.stop();
}

// The setting wins over the machine. Nothing is cached here, so forwarding the setting's change
// signal is all the property needs.
bool PerformanceViewModel::isArm64() const
{
    if (Settings::shared().simulateIntel())
        return false;
    return machineIsArm64();
}

// Looked up on the first call and kept for the life of the process, which fits the CONSTANT
// property.
QString PerformanceViewModel::processorVendor()
{
    static const QString vendor = SystemFacts::processorVendor();
    return vendor;
}

QString PerformanceViewModel::startupDisk() const { return m_services.specs->startupDisk(); }

QString PerformanceViewModel::cpuText() const
{
    // The dash covers the first live reading, which has no earlier counters to compare with.
    return m_metrics.cpuUsage ? Perf::percentText(*m_metrics.cpuUsage) : QStringLiteral("—");
}

QString PerformanceViewModel::gpuText() const
{
    return m_metrics.gpuUsage ? Perf::percentText(*m_metrics.gpuUsage) : QStringLiteral("N/A");
}

QVariantList PerformanceViewModel::cpuHistory() const
{
    QVariantList out;
    for (double v : m_cpuHistory)
        out << v;
    return out;
}

// Share of the total memory, from 4 GB of 16 GB to 0.25. Before the first sample the total is 0,
// and the answer is 0 instead of a division by zero.
double PerformanceViewModel::fraction(qint64 part) const
{
    return m_metrics.memoryTotal > 0 ? double(part) / double(m_metrics.memoryTotal) : 0;
}

QString PerformanceViewModel::memoryAppText() const { return QStringLiteral("App: ") + ByteFormat::file(m_metrics.memoryApp); }
QString PerformanceViewModel::memoryWiredText() const { return QStringLiteral("Wired: ") + ByteFormat::file(m_metrics.memoryWired); }
QString PerformanceViewModel::memoryCompressedText() const
{
    return QStringLiteral("Compr: ") + ByteFormat::file(m_metrics.memoryCompressed);
}
QString PerformanceViewModel::memoryFreeText() const
{
    // Free is derived, not measured: 16 GB in total with 10 GB used reads as 6 GB.
    return QStringLiteral("Free: ") + ByteFormat::file(m_metrics.memoryTotal - m_metrics.memoryUsed);
}

QVariantList PerformanceViewModel::disks() const
{
    QVariantList out;
    for (const DiskPerformanceInfo& d : m_metrics.disks)
        out << QVariantMap{{QStringLiteral("name"), d.name},
                           {QStringLiteral("bsdName"), d.bsdName},
                           {QStringLiteral("isStartup"), d.isStartup},
                           {QStringLiteral("speedText"), Perf::formatSpeed(d.readSpeed)}};
    return out;
}

QList<Perf::HealthAlert> PerformanceViewModel::activeAlerts() const
{
    const Settings& settings = Settings::shared();
    return Perf::activeAlerts(m_metrics.cpuUsage, m_metrics.memoryUsage, m_metrics.diskFreePercent,
                              Perf::Thresholds{settings.cpuThreshold(), settings.memoryThreshold(),
                                               settings.diskSpaceThreshold()});
}

void PerformanceViewModel::publishAlerts()
{
    // The view draws no identity, so an alert that stays the same keeps its card.
    QVariantList out;
    // The id is left out of the map: if it differed from one call to the next, the comparison
    // below would never find two lists equal.
    for (const Perf::HealthAlert& a : activeAlerts())
        out << QVariantMap{{QStringLiteral("title"), a.title},
                           {QStringLiteral("value"), a.value},
                           {QStringLiteral("suggestion"), a.suggestion},
                           {QStringLiteral("icon"), a.icon},
                           {QStringLiteral("color"), a.color}};
    if (out == m_alerts)
        return;
    m_alerts = std::move(out);
    emit alertsChanged();
}

// Builds the strip from members only and reads no hardware, so it can be called at any time. The
// order of the appends is the order on screen.
QVariantList PerformanceViewModel::buildStatusChips() const
{
    QVariantList out;
    // In demo data the strip shows no fact of this computer (its network,
    // power, uptime, system, processor or serial number): the first values
    // of a screen that has taken no reading, and the demo machine's own.
    const bool demo = DemoDataService::isDemoMode();
    static const StatusFacts noReading;
    const StatusFacts& status = demo ? noReading : m_status;
    const MachineProbes::WifiState& w = status.wifi;
    // "Not available" needs an answer from a probe. Until the first one lands wifiKnown is false,
    // and the choice falls through to the connected and radioOn flags.
    if (status.wifiKnown && !w.available)
        out << chip(QStringLiteral("wifi.slash"), QStringLiteral("WiFi: not available"), QStringLiteral("gray"),
                    QStringLiteral("Wi-Fi not available: ") + w.reason);
    else if (w.connected) {
        QString tip = QStringLiteral("SSID: ") + (w.ssid.isEmpty() ? QStringLiteral("Unknown") : w.ssid);
        // A negative strength adds no signal line to the tooltip.
        if (w.strength >= 0)
            tip += QStringLiteral("\nSignal: %1%").arg(w.strength);
        out << chip(QStringLiteral("wifi"), QStringLiteral("WiFi: On"), QStringLiteral("green"), tip);
    } else if (w.radioOn)
        out << chip(QStringLiteral("wifi.exclamationmark"), QStringLiteral("WiFi: On"), QStringLiteral("orange"),
                    QStringLiteral("WiFi On but not connected"));
    else
        out << chip(QStringLiteral("wifi.slash"), QStringLiteral("WiFi: Off"), QStringLiteral("gray"), QStringLiteral("WiFi Powered Off"));

    const MachineProbes::BluetoothState& b = status.bluetooth;
    // The same rule as for Wi-Fi: before a probe has answered, the chip shows on or off from the
    // powered flag.
    if (status.bluetoothKnown && !b.available)
        out << chip(QStringLiteral("antenna.radiowaves.left.and.right"), QStringLiteral("BT: not available"),
                    QStringLiteral("gray"), QStringLiteral("Bluetooth not available: ") + b.reason);
    else
        out << chip(QStringLiteral("antenna.radiowaves.left.and.right"), b.powered ? QStringLiteral("BT: On") : QStringLiteral("BT: Off"),
                    b.powered ? QStringLiteral("blue") : QStringLiteral("gray"), QStringLiteral("Manage Bluetooth devices"));

    const MachineProbes::PowerState& p = status.power;
    const QString batteryText = QStringLiteral("Bat: %1%").arg(p.percentage);
    // While charging the symbol is fixed and only the colour follows the charge; on battery both
    // do. A machine without a battery shows mains power, whatever the percentage.
    if (p.hasBattery && p.isCharging)
        out << chip(QStringLiteral("battery.100.bolt"), batteryText, Perf::batteryColor(p.percentage, true), QStringLiteral("Charging"));
    else if (p.hasBattery)
        out << chip(Perf::batteryIcon(p.percentage), batteryText, Perf::batteryColor(p.percentage, false), QStringLiteral("On Battery"));
    else
        out << chip(QStringLiteral("powerplug.fill"), QStringLiteral("Pwr: AC"), QStringLiteral("green"), QStringLiteral("Connected to power"));

    const DemoDataService::Machine machine = demo ? DemoDataService::shared().demoMachine() : DemoDataService::Machine{};
    out << chip(QStringLiteral("clock.fill"), QStringLiteral("Up: ") + (demo ? QString() : m_uptime),
                QStringLiteral("cyan"), QStringLiteral("Time since last reboot"));
    out << chip(QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("Procs: %1").arg(demo ? 0 : m_activeProcessCount),
                QStringLiteral("orange"), QStringLiteral("Active system processes"));
    const SystemSpecsService& specs = *m_services.specs;
    // Qt's product name stands in as long as the specs service has no system name.
    const QString os = specs.macosVersionName().isEmpty() ? QSysInfo::prettyProductName() : specs.macosVersionName();
    const QString kernel = demo ? machine.kernel : QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    out << chip(QStringLiteral("apple.logo"), QStringLiteral("OS: ") + os, QStringLiteral("white"),
                QStringLiteral("Version: ") + kernel);
    out << chip(QStringLiteral("cpu"), QStringLiteral("Chip: ") + specs.chipName(), QStringLiteral("purple"),
                QStringLiteral("Chip: ") + specs.chipName() + QStringLiteral("\nSerial: ") + specs.serialNumber());
    return out;
}

// A missing reading gives no tile, so the number of tiles varies. If nothing at all was read, a
// single "Unavailable" tile is added, so the list is never empty.
QVariantList PerformanceViewModel::buildThermalTiles() const
{
    QVariantList out;
    // The sensors of this computer are not the demo machine's.
    static const ThermalReadings none;
    const ThermalReadings& r = DemoDataService::isDemoMode() ? none : m_thermal;
    if (r.thermalPressure) {
        const int s = r.thermalPressure->state;
        out << tile(QStringLiteral("Thermal State"), Perf::pressureLabel(s), Perf::pressureIcon(s), Perf::pressureColor(s),
                    QStringLiteral("System Pressure"));
    }
    // Each sensor brings its own rating function, because the same temperature can rate
    // differently for processor, graphics and disk. The rating gives the tile both its colour and
    // its subtitle.
    auto temp = [&](const QString& title, std::optional<double> t, Perf::TemperatureStatus (*rate)(double)) {
        if (!t)
            return;
        const Perf::TemperatureStatus s = rate(*t);
        out << tile(title, Perf::temperatureText(*t), QStringLiteral("thermometer"), Perf::statusColor(s), Perf::statusLabel(s));
    };
    temp(QStringLiteral("CPU Temp"), r.cpuTemp, &Perf::statusForCPU);
    temp(QStringLiteral("GPU Temp"), r.gpuTemp, &Perf::statusForGPU);
    temp(QStringLiteral("SSD Temp"), r.ssdTemp, &Perf::statusForSSD);
    // A fan counts as automatic when its reported target minimum is absent or 0.
    for (const FanReading& f : r.fans)
        out << tile(f.name, QStringLiteral("%1 RPM").arg(f.currentRPM), QStringLiteral("fan.fill"), QStringLiteral("cyan"),
                    f.targetMinRPM.value_or(0) == 0 ? QStringLiteral("Auto") : QStringLiteral("Custom"));
    if (!r.cpuTemp && !r.gpuTemp && !r.ssdTemp && r.fans.isEmpty() && !r.thermalPressure)
        out << tile(QStringLiteral("Sensors"), QStringLiteral("Unavailable"), QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("gray"), QStringLiteral("No Sensor Data"));
    return out;
}

QVariantList PerformanceViewModel::buildFans() const
{
    QVariantList out;
    if (DemoDataService::isDemoMode())
        return out;
    // Joins what the sensors report with the targets set on this screen. The two can differ for a
    // while, since a target is stored at once but the reading comes later.
    for (const FanReading& f : m_thermal.fans) {
        const bool hasTarget = m_fanTargets.contains(f.id);
        // Without a target of its own the slider rests at the fan's minimum.
        const double target = m_fanTargets.value(f.id, f.minRPM);
        // The upper end is never below the lower one: a fan reporting minimum 1200 and maximum 0
        // gets the range 1200 to 1200. The badge needs both no reported target and none set here.
        // With minimum 1200, a target of 2000 reads "Target minimum: 2000 RPM", while a target of
        // 1200 gives an empty text.
        out << QVariantMap{{QStringLiteral("id"), f.id},
                           {QStringLiteral("name"), f.name},
                           {QStringLiteral("currentRPM"), f.currentRPM},
                           {QStringLiteral("minRPM"), f.minRPM},
                           {QStringLiteral("maxRPM"), std::max(f.maxRPM, f.minRPM)},
                           {QStringLiteral("showAutoBadge"), f.targetMinRPM.value_or(0) == 0 && !hasTarget},
                           {QStringLiteral("sliderValue"), target},
                           {QStringLiteral("targetText"), hasTarget && target > f.minRPM
                                                              ? QStringLiteral("Target minimum: %1 RPM").arg(qint64(target))
                                                              : QString()},
                           {QStringLiteral("controllable"), f.controllable},
                           {QStringLiteral("controlNote"), f.controlNote}};
    }
    return out;
}

void PerformanceViewModel::publishStatus()
{
    QVariantList chips = buildStatusChips();
    if (chips == m_statusChips)
        return;
    // Stored before the signal, because the view answers it by reading the member through the
    // getter.
    m_statusChips = std::move(chips);
    emit statusChanged();
}

// Tiles and fans share one signal, so a change in either makes the view read both again.
void PerformanceViewModel::publishThermal()
{
    QVariantList tiles = buildThermalTiles();
    QVariantList fans = buildFans();
    if (tiles == m_thermalTiles && fans == m_fans)
        return;
    m_thermalTiles = std::move(tiles);
    m_fans = std::move(fans);
    emit thermalChanged();
}

// Takes the alert path of a real sample but leaves the histories alone and starts no probes.
void PerformanceViewModel::setMetricsForTest(const PerformanceMetrics& m)
{
    m_metrics = m;
    emit sampleChanged();
    publishAlerts();
}

void PerformanceViewModel::screenShown()
{
    m_shown = true;
    // Sampled at once, so the screen does not wait a second for its first reading. This happens
    // even while m_active is false; only the timer needs both flags.
    updateMetrics();
    m_services.disks->startMonitoring();
    if (DemoDataService::isDemoMode())
        m_tools.testNetworkSpeed();
    updateTimer();
}

void PerformanceViewModel::screenRemoved()
{
    // Cleared first, since a sensor or status probe that lands later checks this flag and drops
    // its result.
    m_shown = false;
    m_liveReading.supersede();
    // The callback of a superseded reading no longer runs, so the flag it would have cleared is
    // cleared here.
    m_samplePending = false;
    updateTimer();
    m_services.smc->resetAllFansToAuto();
    m_services.disks->stopMonitoring();
}

void PerformanceViewModel::updateMetrics()
{
    // When monitoring is off the last sample stays on screen. The timer goes on ticking, so
    // sampling resumes at the next tick after it is switched on.
    if (!Settings::shared().monitoringEnabled())
        return;
    if (DemoDataService::isDemoMode()) {
        // A live reading still under way would land over the demo sample.
        m_liveReading.supersede();
        m_samplePending = false;
        // The demo machine's sample replaces the whole record; the status
        // strip and the sensors keep what they had.
        const DemoDataService::PerformanceSample d = DemoDataService::demoPerformanceSample();
        // Starts from an empty record: the disks and the free disk percentage are not part of the
        // demo sample and go back to their defaults.
        PerformanceMetrics m;
        m.cpuUsage = d.cpuUsage;
        m.gpuUsage = d.gpuUsage;
        m.memoryUsage = d.memoryUsage;
        m.memoryUsed = d.memoryUsed;
        m.memoryTotal = d.memoryTotal;
        m.memoryApp = d.memoryApp;
        m.memoryWired = d.memoryWired;
        m.memoryCompressed = d.memoryCompressed;
        m_metrics = m;
        m_cpuHistory = DemoDataService::demoCPUHistory();
        m_memoryHistory = DemoDataService::demoMemoryHistory();
        // The per-core line belongs to the last live reading and does not match the demo figures.
        m_cpuCoresText.clear();
        emit sampleChanged();
        publishAlerts();
        // Returns before any probe is started; those follow live samples only.
        return;
    }
    sampleLive();
}

void PerformanceViewModel::sampleLive()
{
    // The reads wait for the kernel (a /proc walk, a statvfs that a busy or
    // hung home file system can hold up): they run on a worker, and the
    // sample is written here when the newest reading lands.
    const qint64 now = m_nowMs();
    // A new ticket makes an older reading still under way stale, so two readings cannot land out
    // of order.
    const Latest::Ticket ticket = m_liveReading.next();
    m_samplePending = true;
    // The file list is captured by value, because applyLive may replace the member while the
    // worker runs.
    runInBackground(this, [files = m_gpuFiles] { return readLive(files); },
                    ticket.ifCurrent([this, now](const LiveReading& r) {
                        // Cleared ahead of the pause check, otherwise pausing during a reading
                        // would leave it pending.
                        m_samplePending = false;
                        // Paused meanwhile: the sample stays as it was.
                        if (!Settings::shared().monitoringEnabled())
                            return;
                        applyLive(r, now);
                        publishSample();
                    }));
}

void PerformanceViewModel::publishSample()
{
    emit sampleChanged();
    publishAlerts();
    startSensorProbes();
    startStatusProbes();
}

// Runs on a worker and is static, so it cannot touch the view model's members; what it needs comes
// in as an argument and what it finds goes back in the result.
PerformanceViewModel::LiveReading PerformanceViewModel::readLive(const std::optional<QStringList>& gpuFiles)
{
    LiveReading r;
    r.procStat = readProcStat();
    // The search result is returned only when a search was made. An empty list counts as a result
    // too, so a machine without such files is not searched again on each tick.
    const QStringList files = gpuFiles ? *gpuFiles : MachineProbes::gpuBusyFiles();
    if (!gpuFiles)
        r.gpuFiles = files;
    r.gpuBusy = MachineProbes::readGpuBusy(files);
    r.memory = MachineProbes::readMemoryFigures();
    // 50 GB available of 200 GB gives 25. If the volume cannot be read the figure stays absent,
    // and applyLive keeps the previous one.
    if (const auto space = Volumes::spaceOf(Paths::home()); space && space->total > 0)
        r.diskFreePercent = double(space->available) / double(space->total) * 100.0;
    // An unreadable uptime becomes 0 and shows as "0m".
    r.uptimeSeconds = LiveStats::readUptimeSeconds().value_or(0);
    r.processCount = MachineProbes::processCount();
    return r;
}

void PerformanceViewModel::applyLive(const LiveReading& r, qint64 now)
{
    // Processor: the kernel's tick counters since the last reading, total and
    // per core. A reading needs a quarter second behind it to mean anything;
    // the very first one only sets the start, so the gauge shows no figure yet.
    if (!m_lastTotal || now - m_cpuReadAt >= 250) {
        // Example: after a reading at 1000 ms, one at 1100 ms is skipped and leaves both the
        // figure and the starting counters alone; one at 1250 ms counts and is measured against
        // 1000 ms.
        const auto total = LiveStats::parseProcStatTotal(r.procStat);
        const QList<LiveStats::CpuTicks> cores = LiveStats::parseProcStat(r.procStat);
        // Emptied first, so that a failed calculation shows no figure rather than the old one.
        // Only measured values enter the history.
        m_metrics.cpuUsage.reset();
        if (total && m_lastTotal)
            m_metrics.cpuUsage = LiveStats::busyPercent(*m_lastTotal, *total);
        if (m_metrics.cpuUsage)
            appendBounded(m_cpuHistory, *m_metrics.cpuUsage);
        QStringList perCore;
        // Cores are paired by position, so the counts must match. On the first reading, or when a
        // core has come or gone, the per-core line stays empty this once.
        if (cores.size() == m_lastCores.size()) {
            for (int i = 0; i < cores.size(); ++i) {
                const auto v = LiveStats::busyPercent(m_lastCores[i], cores[i]);
                perCore << (v ? Perf::percentText(*v) : QStringLiteral("—"));
            }
        }
        m_cpuCoresText = perCore.join(QLatin1Char(' '));
        // If the total could not be parsed this becomes empty, and the next reading sets a new
        // start, as the first one does.
        m_lastTotal = total;
        m_lastCores = cores;
        m_cpuReadAt = now;
    }

    // Graphics: only where the driver publishes a busy figure.
    if (r.gpuFiles)
        m_gpuFiles = r.gpuFiles;
    // Unlike memory and disk space, a missing graphics figure overwrites the old one, and the
    // gauge shows "N/A".
    m_metrics.gpuUsage = r.gpuBusy;

    // A failed memory read keeps the last figures and adds nothing to the history. Otherwise 6 GB
    // used of 16 GB gives 37.5.
    if (const auto& mem = r.memory) {
        m_metrics.memoryApp = mem->app;
        m_metrics.memoryWired = mem->wired;
        m_metrics.memoryCompressed = mem->compressed;
        m_metrics.memoryUsed = mem->used;
        m_metrics.memoryTotal = mem->total;
        m_metrics.memoryUsage = double(mem->used) / double(mem->total) * 100.0;
        appendBounded(m_memoryHistory, m_metrics.memoryUsage);
    }

    if (r.diskFreePercent)
        m_metrics.diskFreePercent = *r.diskFreePercent;

    // Disk speeds come from the disk service's own monitoring, not from the worker's reading.
    m_metrics.disks = m_services.disks->diskMetrics();

    // Both values appear in the strip, so they are set before publishStatus compares it.
    m_uptime = Perf::uptimeText(r.uptimeSeconds);
    m_activeProcessCount = r.processCount;
    publishStatus();
}

void PerformanceViewModel::startSensorProbes()
{
    // On an arm64 machine simulating the other kind, fixed temperatures replace the sensor
    // service. They give three temperature tiles and no fans; 62.5 reads "62°C", and the ambient
    // value has no tile.
    if (Settings::shared().simulateIntel() && machineIsArm64()) {
        ThermalReadings fixed;
        fixed.cpuTemp = 62.5;
        fixed.gpuTemp = 58.2;
        fixed.ssdTemp = 45.8;
        fixed.ambientTemp = 28.0;
        applyThermal(fixed);
        return;
    }
    // A slow sensor never holds up the tick, and never piles up.
    if (m_sensorsRunning)
        return;
    m_sensorsRunning = true;
    // The pointer is copied, so the worker uses the service without reading a member of this
    // object.
    SMCService* smc = m_services.smc;
    runInBackground(m_sensorPool, this, [smc] { return smc->getAllReadings(); }, [this](const ThermalReadings& r) {
        // Cleared even when the screen has gone; otherwise no sensor reading would start after it
        // is shown again.
        m_sensorsRunning = false;
        if (m_shown)
            applyThermal(r);
    });
}

// Follows the same one-at-a-time rule as the sensors, with its own flag, so a slow bus call does
// not hold back the temperatures.
void PerformanceViewModel::startStatusProbes()
{
    if (m_statusRunning)
        return;
    m_statusRunning = true;
    runInBackground(
        this,
        [] {
            // The worker part captures nothing and uses no service of this object, so the
            // destructor has no need to wait for it as it does for the sensors.
            StatusFacts f;
            f.power = MachineProbes::readPowerState();
            f.wifi = MachineProbes::queryWifi();
            f.bluetooth = MachineProbes::queryBluetooth();
            // From here on the strip may say "not available".
            f.wifiKnown = f.bluetoothKnown = true;
            return f;
        },
        [this](const StatusFacts& facts) {
            m_statusRunning = false;
            if (m_shown)
                applyStatus(facts);
        });
}

void PerformanceViewModel::applyStatus(const StatusFacts& facts)
{
    m_status = facts;
    publishStatus();
}

void PerformanceViewModel::applyThermal(const ThermalReadings& r)
{
    m_thermal = r;
    publishThermal();
}

// Looks the fan up in the last reading. An unknown fan, one that cannot be controlled or a value
// that is not finite is ignored without a signal; NaN has to be stopped here, as clamping would
// let it through.
void PerformanceViewModel::setFanTarget(int fanId, double rpm)
{
    const auto it = std::find_if(m_thermal.fans.cbegin(), m_thermal.fans.cend(), [fanId](const FanReading& f) { return f.id == fanId; });
    if (it == m_thermal.fans.cend() || !it->controllable || !std::isfinite(rpm))
        return;
    // The upper bound is raised to the minimum if it lies below it, because std::clamp requires
    // ordered bounds. With a range of 1200 to 4000, a request for 5000 becomes 4000.
    rpm = std::clamp(rpm, double(it->minRPM), double(std::max(it->maxRPM, it->minRPM)));
    m_fanTargets.insert(fanId, rpm);
    // The service gets whole revolutions, 1500.7 as 1500, while the stored target keeps the
    // fraction.
    m_services.smc->setFanMinimum(fanId, int(rpm));
    // Moves the slider and its text at once, without waiting for the next reading.
    publishThermal();
}

// Dropping the target puts the slider back at the fan's minimum. The automatic badge also depends
// on the reported target, so it may return only with a later reading.
void PerformanceViewModel::resetFanToAuto(int fanId)
{
    m_services.smc->resetFanToAuto(fanId);
    m_fanTargets.remove(fanId);
    publishThermal();
}

void PerformanceViewModel::resetAllFans()
{
    m_services.smc->resetAllFansToAuto();
    // Without this the cards would go on showing targets that have just been withdrawn.
    m_fanTargets.clear();
    publishThermal();
}

} // namespace kv
