#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Live facts about this machine for the performance screen, each read from
// the kernel or the system's own service. A fact that has no source here is
// reported as missing, never guessed.
namespace kv::MachineProbes {

// The whole of a small kernel file (/proc, /sys), at most about 1 MiB; empty
// when it cannot be read.
QByteArray readKernelFile(const QString& path);

// Memory in the three kinds the performance screen splits "used" into.
// used = MemTotal - MemAvailable (what `free` calls used);
// compressed = the zswap pool plus what zram devices hold in memory;
// wired = memory nothing can page out: Unevictable + SUnreclaim + KernelStack + PageTables;
// app = the rest of used, mostly programs' anonymous pages and shared memory.
// app + wired + compressed == used.
struct MemoryFigures {
    qint64 total = 0;
    qint64 used = 0;
    qint64 app = 0;
    qint64 wired = 0;
    qint64 compressed = 0;
};
std::optional<MemoryFigures> parseMemoryFigures(const QByteArray& meminfo, qint64 zramBytes);
// Bytes of memory the zram devices below `sysBlock` use (mm_stat mem_used_total).
qint64 readZramBytes(const QString& sysBlock = QStringLiteral("/sys/block"));
std::optional<MemoryFigures> readMemoryFigures();

// The graphics drivers' own busy figure (DRM gpu_busy_percent), found once.
QStringList gpuBusyFiles(const QString& drmRoot = QStringLiteral("/sys/class/drm"));
// The busiest of those files now; nothing when no driver offers the figure.
std::optional<double> readGpuBusy(const QStringList& files);

// Number of processes running (numeric entries of /proc).
int processCount(const QString& procRoot = QStringLiteral("/proc"));

// Battery and mains, from /sys/class/power_supply. Batteries of attached
// devices (a mouse: scope "Device") do not count.
struct PowerState {
    bool hasBattery = false;
    int percentage = 0;
    bool isCharging = false;   // taking charge or held full on mains; never while discharging
    bool onMains = false;
};
PowerState readPowerState(const QString& root = QStringLiteral("/sys/class/power_supply"));

// Wi-Fi through NetworkManager over the system bus (blocking; call it off
// the main thread). `available` is false, with the reason, when there is no
// Wi-Fi adapter or NetworkManager does not run.
struct WifiState {
    bool available = false;
    bool radioOn = false;
    bool connected = false;
    QString ssid;
    int strength = -1;   // percent, -1 unknown
    QString reason;
};
// Wireless interfaces (those with a "wireless" folder) below /sys/class/net.
QStringList wirelessInterfaces(const QString& netRoot = QStringLiteral("/sys/class/net"));
WifiState queryWifi();

// Bluetooth through BlueZ over the system bus (blocking). Not available,
// with the reason, when there is no adapter or BlueZ does not run.
struct BluetoothState {
    bool available = false;
    bool powered = false;
    QString reason;
};
BluetoothState queryBluetooth();

// Flushes the resolver's caches with `resolvectl flush-caches` when
// systemd-resolved runs (blocking). `reason` says why it failed.
struct FlushOutcome {
    bool success = false;
    QString reason;
};
FlushOutcome flushDnsCaches();

} // namespace kv::MachineProbes
