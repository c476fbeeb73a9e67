/*
 * Reads temperatures and fan values and writes fan targets through short text keys sent over an
 * SmcTransport. The constructor finds and opens the transport; if that fails, m_connected stays
 * false and readKey and writeKey give up at once. Each of them makes two calls, the first for the
 * key's data size and type and the second to move the bytes, with SmcCodec converting the payload.
 * The temperature and fan getters are built on readKey, and getAllReadings gathers them into one
 * result without caching.
 */
#include "Performance/SMCService.h"

#include "Performance/HwmonSmcTransport.h"
#include "Platform/Console.h"

#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>

namespace kv {

namespace {
constexpr uint32_t kernelIndexSmc = 2;
constexpr uint8_t cmdReadBytes = 5;
constexpr uint8_t cmdReadKeyInfo = 9;
constexpr uint8_t cmdWriteBytes = 6;

// The shortest decimal that reads back the same, with at least one place.
QString shortDecimal(double v)
{
    // Fixed notation: 'g' writes 70 as "7e+01".
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    // 70 arrives as "70" and becomes "70.0"; 54.25 is left alone.
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".0");
    return s;
}

// A decoded speed or count that is not a finite whole-number-sized value counts as unreadable.
std::optional<qint64> whole(std::optional<double> v)
{
    // The bound sits just inside qint64's limit of about 9.22e18, since casting a double beyond
    // the range is undefined. Fractions are cut toward zero: 1234.75 gives 1234.
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(*v));
}
} // namespace

namespace SmcCodec {

uint32_t fourCharCode(const QString& key)
{
    uint32_t code = 0;
    const QByteArray utf8 = key.left(4).toUtf8();
    // "F0Ac" gives 0x46304163. The cast to uint8_t stops a byte above 0x7F from being
    // sign-extended over the bytes already folded in.
    for (char c : utf8)
        code = code << 8 | uint8_t(c);
    return code;
}

double decode(uint32_t type, const uint8_t* b)
{
    // Signed, so the int16_t cast matters: 2D 80 is 11648 / 256 = 45.5, and FF 00 is -1.
    if (type == fourCharCode(QStringLiteral("sp78")))
        return double(int16_t(uint16_t(b[0] << 8 | b[1]))) / 256.0;
    if (type == fourCharCode(QStringLiteral("fpe2")))
        return double(uint16_t(b[0] << 8 | b[1])) / 4.0;
    if (type == fourCharCode(QStringLiteral("flt "))) {
        // Unlike the other types, this one has its lowest byte first.
        const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return double(f);
    }
    // A small count in the first byte with zero after it comes out whole: 02 00 is 512 / 256 = 2.
    return double(uint16_t(b[0] << 8 | b[1])) / 256.0;
}

void encodeWrite(uint16_t value, uint8_t* b)
{
    // 1200 is sent as 4800, or 12 C0, which decode's "fpe2" branch turns back into 1200.
    b[0] = uint8_t(value >> 6);
    b[1] = uint8_t(value << 2);
}

} // namespace SmcCodec

SMCService::SMCService(std::unique_ptr<SmcTransport> transport)
    : m_transport(std::move(transport))
{
    // The null test comes first, so a missing transport ends up as not connected; open() is tried
    // once find() has succeeded.
    const bool found = m_transport && m_transport->find();
    m_connected = found && m_transport->open();
    if (!found)
        Console::line(QStringLiteral("SMCService: Could not find AppleSMC service"));
    else if (!m_connected)
        Console::line(QStringLiteral("SMCService: Could not open connection to SMC"));
    Console::line(QStringLiteral("SMCService: Connection status = ") + (m_connected ? QStringLiteral("connected") : QStringLiteral("failed")));
}

SMCService& SMCService::shared()
{
    static SMCService instance(std::make_unique<HwmonSmcTransport>());
    return instance;
}

std::optional<double> SMCService::readKey(const QString& key)
{
    if (!m_connected)
        return std::nullopt;
    SmcRecord in, out;
    in.setKey(SmcCodec::fourCharCode(key));
    in.setCommand(cmdReadKeyInfo);
    if (m_transport->call(kernelIndexSmc, in, out) != 0)
        return std::nullopt;
    // `in` still holds the key, so just the size and command change for the second call. `out` is
    // reused as well: the type decoded below is what the second call wrote or, if it left that
    // field alone, what the first one did.
    in.setDataSize(out.dataSize());
    in.setCommand(cmdReadBytes);
    if (m_transport->call(kernelIndexSmc, in, out) != 0)
        return std::nullopt;
    return SmcCodec::decode(out.dataType(), out.payload());
}

bool SMCService::writeKey(const QString& key, uint16_t value)
{
    if (!m_connected)
        return false;
    SmcRecord in, out;
    in.setKey(SmcCodec::fourCharCode(key));
    in.setCommand(cmdReadKeyInfo);
    if (m_transport->call(kernelIndexSmc, in, out) != 0)
        return false;
    in.setDataSize(out.dataSize());
    in.setCommand(cmdWriteBytes);
    SmcCodec::encodeWrite(value, in.payload());
    return m_transport->call(kernelIndexSmc, in, out) == 0;
}

std::optional<double> SMCService::firstValid(const QStringList& keys, double below, const char* label)
{
    // Earlier keys win, so the order of a list decides which sensor is reported. Both bounds are
    // exclusive: with a limit of 120, readings of 0 and 120 are passed over and 119.5 is taken.
    for (const QString& k : keys) {
        const auto v = readKey(k);
        if (v && *v > 0 && *v < below) {
            // Told when a sensor is found, or another one answers instead:
            // the screens ask every second, and the log is not a ticker.
            bool found = false;
            if (label) {
                // The lock covers comparing and storing as one step, so two threads finding the
                // same key log it once. A label's first lookup creates an empty entry, which
                // differs from the key and so counts as found.
                const QMutexLocker lock(&m_announcedLock);
                QString& last = m_announced[QLatin1String(label)];
                found = last != k;
                last = k;
            }
            if (found)
                Console::line(QStringLiteral("SMCService: Found %1 temp via key %2: %3°C").arg(QLatin1String(label), k, shortDecimal(*v)));
            return v;
        }
    }
    return std::nullopt;
}

std::optional<double> SMCService::getCPUTemperature()
{
    static const QStringList keys = QStringLiteral("TC0P TC0D TC0E TC0F TC1C TC2C Tp01 Tp02 Tp05 Tp09 Tp0D Tp0b Tp0f Tp0j Tp0n Tp0r TC0d TC1d TCAD TCBD").split(QLatin1Char(' '));
    return firstValid(keys, 120, "CPU");
}

std::optional<double> SMCService::getGPUTemperature()
{
    static const QStringList keys = QStringLiteral("TG0P TG0D TGDD TG1D Tg0f Tg0j Tg0D Tg1D").split(QLatin1Char(' '));
    return firstValid(keys, 120, "GPU");
}

std::optional<double> SMCService::getSSDTemperature()
{
    static const QStringList keys = QStringLiteral("Ts0P Ts0S TH0P TH1P TH2P").split(QLatin1Char(' '));
    // A null label keeps this reading out of the log.
    return firstValid(keys, 100, nullptr);
}

std::optional<double> SMCService::getAmbientTemperature()
{
    static const QStringList keys = QStringLiteral("TA0P TA1P TB0T TB1T").split(QLatin1Char(' '));
    return firstValid(keys, 60, nullptr);
}

int SMCService::getFanCount()
{
    const auto n = whole(readKey(QStringLiteral("FNum")));
    if (!n)
        return 2;
    // Unreadable counts and those below 3 become 2, and large ones stop at 64: 1 gives 2, 5 gives
    // 5, 200 gives 64. getFanSpeeds drops an index that has no readable speed.
    return *n >= 3 ? int(std::min<qint64>(*n, 64)) : 2;
}

QList<FanReading> SMCService::getFanSpeeds()
{
    QList<FanReading> out;
    const int count = getFanCount();
    for (int n = 0; n < count; ++n) {
        const QString p = QStringLiteral("F") + QString::number(n);
        const auto actual = whole(readKey(p + QStringLiteral("Ac")));
        if (!actual)
            continue;
        FanReading f;
        // The id is the controller's index, not the position in the list. If fan 0 is unreadable,
        // the first entry has id 1 and the name "Fan 2".
        f.id = n;
        f.name = QStringLiteral("Fan ") + QString::number(n + 1);
        f.currentRPM = int(*actual);
        f.minRPM = int(whole(readKey(p + QStringLiteral("Mn"))).value_or(1000));
        f.maxRPM = int(whole(readKey(p + QStringLiteral("Mx"))).value_or(6000));
        if (const auto t = whole(readKey(p + QStringLiteral("Tg"))))
            f.targetMinRPM = int(*t);
        // m_transport cannot be null here, because a speed was read and that requires a
        // connection.
        if (const auto refusal = m_transport->fanControlRefusal(n)) {
            f.controllable = false;
            f.controlNote = *refusal;
        }
        out << f;
    }
    return out;
}

bool SMCService::setFanMinimum(int fanIndex, int rpm)
{
    Console::line(QStringLiteral("SMCService: Setting fan %1 target minimum to %2 RPM").arg(fanIndex).arg(rpm));
    // Checked before the cast, which would wrap: 65536 would turn into 0, the value resetFanToAuto
    // writes.
    if (rpm < 0 || rpm > std::numeric_limits<uint16_t>::max())
        return false;
    return writeKey(QStringLiteral("F") + QString::number(fanIndex) + QStringLiteral("Tg"), uint16_t(rpm));
}

bool SMCService::resetFanToAuto(int fanIndex)
{
    Console::line(QStringLiteral("SMCService: Resetting fan %1 to auto").arg(fanIndex));
    return writeKey(QStringLiteral("F") + QString::number(fanIndex) + QStringLiteral("Tg"), 0);
}

void SMCService::resetAllFansToAuto()
{
    const int count = getFanCount();
    for (int n = 0; n < count; ++n) {
        Console::line(QStringLiteral("SMCService: Resetting fan %1 to auto").arg(n));
        // The result is ignored, so one failed write does not stop the remaining fans from being
        // reset.
        writeKey(QStringLiteral("F") + QString::number(n) + QStringLiteral("Tg"), 0);
    }
}

std::optional<ThermalPressure> SMCService::getSystemThermalState()
{
    // Tests the pointer, not m_connected, so the state can be asked for even when the controller
    // did not open.
    if (!m_transport)
        return std::nullopt;
    if (const auto s = m_transport->thermalState())
        return ThermalPressure{*s};
    return std::nullopt;
}

ThermalReadings SMCService::getAllReadings()
{
    ThermalReadings r;
    r.cpuTemp = getCPUTemperature();
    r.gpuTemp = getGPUTemperature();
    r.ssdTemp = getSSDTemperature();
    r.fans = getFanSpeeds();
    // Pressure is a fallback for when no other reading succeeded. Ambient temperature is read
    // afterwards and does not count, so both can be present.
    if (!r.cpuTemp && !r.gpuTemp && !r.ssdTemp && r.fans.isEmpty())
        r.thermalPressure = getSystemThermalState();
    r.ambientTemp = getAmbientTemperature();
    return r;
}

} // namespace kv
