/*
 * Takes one-off readings of memory, graphics load, process count, power, Wi-Fi and Bluetooth, and
 * can flush the system's DNS caches. Most file readings go through readKernelFile, where an
 * unreadable file becomes empty text and from there a number that is not there. The D-Bus queries
 * first ask serviceRuns, then fetch one property after another with blocking calls. Nothing is
 * remembered between calls, and the Wi-Fi, Bluetooth and DNS results carry a reason text when
 * there is nothing to report.
 */
#include "Platform/MachineProbes.h"

#include "Platform/Process.h"
#include "Platform/UniqueFd.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace kv::MachineProbes {

// Small kernel files report a size of 0; one read() with a stack buffer is
// the cheapest way to get them whole.
QByteArray readKernelFile(const QString& path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {};
    QByteArray out;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        // An error ends the loop like the end of the file does, and what was read up to then is
        // returned.
        if (n <= 0)
            break;
        out.append(buf, n);
        // Checked after appending, so the result can pass 1 MiB by up to one buffer.
        if (out.size() > 1 << 20)
            break;
    }
    return out;
}

namespace {


QString readLine(const QString& path) { return QString::fromUtf8(readKernelFile(path)).trimmed(); }

// Nothing for an absent, empty or non-numeric file, so callers can tell that from a real 0 and
// choose their own default.
std::optional<qint64> readNumber(const QString& path)
{
    bool ok = false;
    const qint64 v = readKernelFile(path).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The limit holds for one call. A query makes several in a row, so a service that hangs can block
// the caller for a multiple of this.
const int dbusTimeoutMs = 2000;

// Any failure gives an invalid QVariant, which converts to 0, false or empty text; callers that
// must tell a failure from such a value check isValid().
QVariant dbusProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                      const QString& interface, const QString& name)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    msg << interface << name;
    const QDBusMessage reply = bus.call(msg, QDBus::Block, dbusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The reply wraps the value in a D-Bus variant, which is taken off here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Asking the bus first means a query does not wait on, or cause the bus to start, a service that
// is not running.
bool serviceRuns(const QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    return bus.interface()->isServiceRegistered(service).value();
}

} // namespace

// Splits the used memory into compressed, wired and app so that the three add up to it. With 16000
// kB in total, 6000 available, 1000 compressed and 2000 wired, 10000 are used and 7000 are left
// for app.
std::optional<MemoryFigures> parseMemoryFigures(const QByteArray& meminfo, qint64 zramBytes)
{
    std::optional<qint64> total, available, free;
    qint64 unevictable = 0, sunreclaim = 0, kernelStack = 0, pageTables = 0, zswap = 0;
    for (const QByteArray& line : meminfo.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray key = line.left(colon);
        const QList<QByteArray> f = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 kb = f.value(0).toLongLong(&ok);
        if (!ok)
            continue;
        const qint64 bytes = kb * 1024;
        if (key == "MemTotal")
            total = bytes;
        else if (key == "MemAvailable")
            available = bytes;
        else if (key == "MemFree")
            free = bytes;
        else if (key == "Unevictable")
            unevictable = bytes;
        else if (key == "SUnreclaim")
            sunreclaim = bytes;
        else if (key == "KernelStack")
            kernelStack = bytes;
        else if (key == "PageTables")
            pageTables = bytes;
        else if (key == "Zswap")
            zswap = bytes;
    }
    // A total above 0 is also what keeps the limits of the clamps below in order.
    if (!total || *total <= 0)
        return std::nullopt;
    MemoryFigures m;
    m.total = *total;
    const qint64 avail = available ? *available : free.value_or(0);
    m.used = std::clamp<qint64>(*total - avail, 0, *total);
    // Compressed is limited to used first and wired then to what is left, so each upper limit is
    // at least 0 and the remainder for app cannot be negative.
    m.compressed = std::clamp<qint64>(zswap + std::max<qint64>(0, zramBytes), 0, m.used);
    m.wired = std::clamp<qint64>(unevictable + sunreclaim + kernelStack + pageTables, 0, m.used - m.compressed);
    m.app = m.used - m.compressed - m.wired;
    return m;
}

qint64 readZramBytes(const QString& sysBlock)
{
    qint64 sum = 0;
    const QStringList names = QDir(sysBlock).entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QList<QByteArray> f = readKernelFile(sysBlock + QLatin1Char('/') + name + QStringLiteral("/mm_stat")).simplified().split(' ');
        // The third column is the memory the device takes up in all, in bytes, not the size of the
        // data stored in it. An unreadable file gives a single empty field and is skipped.
        if (f.size() >= 3)
            sum += std::max<qint64>(0, f[2].toLongLong());
    }
    return sum;
}

std::optional<MemoryFigures> readMemoryFigures()
{
    return parseMemoryFigures(readKernelFile(QStringLiteral("/proc/meminfo")), readZramBytes());
}

// Only finds the files, so a caller can keep the list and pass it to readGpuBusy for each reading.
// Cards whose driver has no such file are left out.
QStringList gpuBusyFiles(const QString& drmRoot)
{
    QStringList out;
    const QStringList cards = QDir(drmRoot).entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& card : cards) {
        if (card.contains(QLatin1Char('-')))   // connectors (card0-HDMI-A-1) share the card's device
            continue;
        const QString file = drmRoot + QLatin1Char('/') + card + QStringLiteral("/device/gpu_busy_percent");
        if (QFileInfo::exists(file))
            out << file;
    }
    return out;
}

// With several cards the busiest one counts: 10 and 60 give 60, not 35. Values outside 0 to 100
// are ignored, and without a usable one the result is nothing rather than 0.
std::optional<double> readGpuBusy(const QStringList& files)
{
    std::optional<double> best;
    for (const QString& f : files) {
        if (const auto v = readNumber(f); v && *v >= 0 && *v <= 100)
            best = std::max(best.value_or(0.0), double(*v));
    }
    return best;
}

int processCount(const QString& procRoot)
{
    DIR* d = ::opendir(QFile::encodeName(procRoot).constData());
    if (!d)
        return 0;
    int n = 0;
    while (const dirent* e = ::readdir(d)) {
        // Process folders are named by their number, which has no leading zero, so the first
        // character is enough and no entry has to be opened.
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9')
            ++n;
    }
    ::closedir(d);
    return n;
}

// Collects facts from every power supply first and judges them after the loop, because the
// charging state depends on the mains, which may be listed after the battery.
PowerState readPowerState(const QString& root)
{
    PowerState s;
    qint64 nowSum = 0, fullSum = 0;
    int capacitySum = 0, capacityCount = 0;
    bool anyCharging = false, anyDischarging = false, anyHeldFull = false;
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        const QString dir = root + QLatin1Char('/') + name + QLatin1Char('/');
        const QString type = readLine(dir + QStringLiteral("type"));
        if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            if (readNumber(dir + QStringLiteral("online")).value_or(0) == 1)
                s.onMains = true;
            continue;
        }
        // The scope "Device" marks the battery of a peripheral such as a mouse. A battery without
        // a scope file is taken as the machine's own.
        if (type != QLatin1String("Battery") || readLine(dir + QStringLiteral("scope")) == QLatin1String("Device"))
            continue;
        // Without this file the battery counts as present; only an explicit 0 means an empty bay.
        if (readNumber(dir + QStringLiteral("present")).value_or(1) == 0)
            continue;
        s.hasBattery = true;
        const QString status = readLine(dir + QStringLiteral("status"));
        anyCharging |= status == QLatin1String("Charging");
        anyDischarging |= status == QLatin1String("Discharging");
        anyHeldFull |= status == QLatin1String("Full") || status == QLatin1String("Not charging");
        auto now = readNumber(dir + QStringLiteral("energy_now"));
        auto full = readNumber(dir + QStringLiteral("energy_full"));
        // Drivers report either energy or charge. Both numbers are read again, so that the pair is
        // in one unit.
        if (!now || !full) {
            now = readNumber(dir + QStringLiteral("charge_now"));
            full = readNumber(dir + QStringLiteral("charge_full"));
        }
        if (now && full && *full > 0) {
            nowSum += *now;
            fullSum += *full;
        }
        if (const auto cap = readNumber(dir + QStringLiteral("capacity")); cap && *cap >= 0) {
            // Some batteries report more than 100, which would lift the average.
            capacitySum += int(std::min<qint64>(*cap, 100));
            ++capacityCount;
        }
    }
    // The average of the capacities is the fallback; the joint charge below replaces it for
    // several batteries. With 20 of 40 and 20 of 20 units, the average is (50 + 100) / 2 = 75, but
    // the joint charge is 40 * 100 / 60 = 66.
    if (capacityCount > 0)
        s.percentage = capacitySum / capacityCount;
    // Several batteries: their joint charge, as the desktop's indicator shows it.
    if (capacityCount > 1 && fullSum > 0)
        s.percentage = int(std::min<qint64>(100, nowSum * 100 / fullSum));
    // One discharging battery is enough to say no. A battery that is full or held at a limit
    // counts as charging as long as the mains are connected.
    s.isCharging = s.hasBattery && !anyDischarging && (anyCharging || (anyHeldFull && s.onMains));
    return s;
}

QStringList wirelessInterfaces(const QString& netRoot)
{
    QStringList out;
    const QStringList names = QDir(netRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& n : names) {
        // Either mark is enough: the "wireless" folder belongs to the older wireless extensions
        // and may be absent where "phy80211" is there.
        if (QFileInfo(netRoot + QLatin1Char('/') + n + QStringLiteral("/wireless")).isDir()
            || QFileInfo(netRoot + QLatin1Char('/') + n + QStringLiteral("/phy80211")).exists())
            out << n;
    }
    return out;
}

// Works from the service to the device to the access point and returns at the first stage that
// fails, with its reason. From the point where `available` is set, no reason is given any more.
WifiState queryWifi()
{
    WifiState w;
    const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!serviceRuns(bus, nm)) {
        // The network folders are read only to word the reason: without an adapter, the service
        // that is not running is beside the point.
        w.reason = wirelessInterfaces().isEmpty() ? QStringLiteral("No Wi-Fi adapter")
                                                  : QStringLiteral("NetworkManager is not running");
        return w;
    }
    const QString root = QStringLiteral("/org/freedesktop/NetworkManager");
    QDBusMessage msg = QDBusMessage::createMethodCall(nm, root, nm, QStringLiteral("GetDevices"));
    const QDBusMessage reply = bus.call(msg, QDBus::Block, dbusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        w.reason = QStringLiteral("NetworkManager did not answer");
        return w;
    }
    QList<QDBusObjectPath> devices;
    // Qt hands over an array of object paths still packed, so it has to be streamed out into the
    // list.
    reply.arguments().first().value<QDBusArgument>() >> devices;
    QString wifiDevice;
    for (const QDBusObjectPath& d : devices) {
        // NetworkManager numbers Wi-Fi devices 2. A property that cannot be read converts to 0 and
        // the device is passed over; the first match is used.
        if (dbusProperty(bus, nm, d.path(), nm + QStringLiteral(".Device"), QStringLiteral("DeviceType")).toUInt() == 2) {
            wifiDevice = d.path();
            break;
        }
    }
    if (wifiDevice.isEmpty()) {
        w.reason = QStringLiteral("No Wi-Fi adapter");
        return w;
    }
    w.available = true;
    w.radioOn = dbusProperty(bus, nm, root, nm, QStringLiteral("WirelessEnabled")).toBool();
    const QVariant ap = dbusProperty(bus, nm, wifiDevice, nm + QStringLiteral(".Device.Wireless"),
                                     QStringLiteral("ActiveAccessPoint"));
    const QString apPath = ap.value<QDBusObjectPath>().path();
    // D-Bus has no empty object path, so "/" stands for no access point.
    if (w.radioOn && !apPath.isEmpty() && apPath != QLatin1String("/")) {
        w.connected = true;
        const QString apIface = nm + QStringLiteral(".AccessPoint");
        // The network name travels as bytes, not as text, and is decoded as UTF-8 for display.
        w.ssid = QString::fromUtf8(dbusProperty(bus, nm, apPath, apIface, QStringLiteral("Ssid")).toByteArray());
        const QVariant strength = dbusProperty(bus, nm, apPath, apIface, QStringLiteral("Strength"));
        // When the read fails, the field keeps its default instead of becoming a strength of 0.
        if (strength.isValid())
            w.strength = int(strength.toUInt());
    }
    return w;
}

BluetoothState queryBluetooth()
{
    BluetoothState b;
    const QStringList adapters = QDir(QStringLiteral("/sys/class/bluetooth"))
                                     .entryList({QStringLiteral("hci*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!serviceRuns(bus, QStringLiteral("org.bluez"))) {
        b.reason = adapters.isEmpty() ? QStringLiteral("No Bluetooth adapter") : QStringLiteral("BlueZ is not running");
        return b;
    }
    // The service can run on a machine without an adapter, so this is checked apart from the
    // service.
    if (adapters.isEmpty()) {
        b.reason = QStringLiteral("No Bluetooth adapter");
        return b;
    }
    for (const QString& a : adapters) {
        // Entries such as "hci0:256" are connections listed next to the adapters.
        if (a.contains(QLatin1Char(':')))
            continue;
        const QVariant powered = dbusProperty(bus, QStringLiteral("org.bluez"), QStringLiteral("/org/bluez/") + a,
                                              QStringLiteral("org.bluez.Adapter1"), QStringLiteral("Powered"));
        // No answer for an adapter is not the same as switched off, so it does not make Bluetooth
        // available.
        if (!powered.isValid())
            continue;
        b.available = true;
        // One powered adapter among several is enough.
        b.powered |= powered.toBool();
    }
    if (!b.available)
        b.reason = QStringLiteral("BlueZ did not answer");
    return b;
}

FlushOutcome flushDnsCaches()
{
    FlushOutcome out;
    // Either sign will do: the service's name on the bus or its socket in /run.
    if (!serviceRuns(QDBusConnection::systemBus(), QStringLiteral("org.freedesktop.resolve1"))
        && !QFileInfo::exists(QStringLiteral("/run/systemd/resolve/io.systemd.Resolve"))) {
        out.reason = QStringLiteral("systemd-resolved is not running, so there is no system DNS cache to flush");
        return out;
    }
    QString program = QStringLiteral("/usr/bin/resolvectl");
    if (!QFileInfo(program).isExecutable())
        program = QStringLiteral("/bin/resolvectl");
    if (!QFileInfo(program).isExecutable()) {
        out.reason = QStringLiteral("resolvectl is not installed");
        return out;
    }
    const ProcessResult r = runProcess(program, {QStringLiteral("flush-caches")}, 15000, {}, 64 * 1024);
    if (r.succeeded()) {
        out.success = true;
        return out;
    }
    // Only the first line of the error output is kept, as the reason is one short text.
    const QString err = QString::fromUtf8(r.standardError).trimmed().section(QLatin1Char('\n'), 0, 0);
    // Tested in this order because the exit status means something only for a program that started
    // and ended by itself.
    if (!r.started)
        out.reason = QStringLiteral("resolvectl could not be started: ") + r.errorText;
    else if (r.timedOut)
        out.reason = QStringLiteral("resolvectl did not finish");
    else
        out.reason = err.isEmpty() ? QStringLiteral("resolvectl exited with status %1").arg(r.exitCode) : err;
    return out;
}

} // namespace kv::MachineProbes
