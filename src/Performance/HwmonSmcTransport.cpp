/*
 * Answers sensor-controller requests with figures from the kernel's hwmon and thermal trees.
 * find() takes an inventory of sensors and fans, open() turns it into a table from four-character
 * keys to inventory indexes, and call() looks a key up there and encodes or decodes its value. The
 * order find(), open(), call() matters: the table holds positions in m_inventory, so a new scan
 * must be followed by open() before keys are used again. thermalState() stands apart and reads the
 * zones' files directly on each call.
 */
#include "Performance/HwmonSmcTransport.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

namespace kv {

namespace {
constexpr int notFound = 0x84;     // the key does not exist here
constexpr int notWritable = 0x85;  // the key or the fan cannot be written
constexpr int badCommand = 0x86;

uint32_t code(const char* s) { return SmcCodec::fourCharCode(QString::fromLatin1(s)); }

// The order of the keys carries meaning. The inventory lists sensors best first within a role, so
// the best one gets the first key, such as TC0P for the processor.
QList<const char*> keysFor(Hwmon::SensorRole role)
{
    switch (role) {
    case Hwmon::SensorRole::cpu: return {"TC0P", "TC0D", "TC0E", "TC0F", "TC1C", "TC2C"};
    case Hwmon::SensorRole::gpu: return {"TG0P", "TG0D", "TGDD", "TG1D"};
    case Hwmon::SensorRole::ssd: return {"Ts0P", "Ts0S", "TH0P", "TH1P", "TH2P"};
    case Hwmon::SensorRole::ambient: return {"TA0P", "TA1P", "TB0T", "TB1T"};
    }
    return {};
}
} // namespace

HwmonSmcTransport::HwmonSmcTransport(QString hwmonRoot, QString thermalRoot, QString recordPath)
    : m_hwmonRoot(std::move(hwmonRoot))
    , m_thermalRoot(std::move(thermalRoot))
    , m_recordPath(std::move(recordPath))
{
}

QString HwmonSmcTransport::recordPath() const
{
    // An empty path selects the default at the time of use, so setManual() and restoreAutomatic()
    // in call() work on the same record.
    return m_recordPath.isEmpty() ? Hwmon::defaultRecordPath() : m_recordPath;
}

bool HwmonSmcTransport::find()
{
    // No temperature sensor and no fan: there is no controller to talk to.
    m_inventory = Hwmon::scan(m_hwmonRoot, m_thermalRoot);
    return !m_inventory.temps.isEmpty() || !m_inventory.fans.isEmpty();
}

bool HwmonSmcTransport::open()
{
    // Starts from an empty table, so opening again after another scan leaves no key that points at
    // an old index.
    m_keys.clear();
    // Counts per role, because sensors of different roles may be mixed in the list. Temperatures
    // in the order cpu, gpu, cpu give TC0P index 0, TG0P index 1 and TC0D index 2.
    QHash<int, int> used;   // role -> keys handed out
    for (int i = 0; i < m_inventory.temps.size(); ++i) {
        const auto role = m_inventory.temps[i].role;
        const QList<const char*> keys = keysFor(role);
        int& n = used[int(role)];
        // Sensors beyond the role's key list get no key; a seventh processor sensor, for example,
        // stays unreachable through call().
        if (n < keys.size())
            m_keys.insert(code(keys[n++]), Key{Key::temperature, i});
    }
    if (!m_inventory.fans.isEmpty())
        m_keys.insert(code("FNum"), Key{Key::fanCount, 0});
    for (int f = 0; f < m_inventory.fans.size(); ++f) {
        const QString p = QStringLiteral("F") + QString::number(f);
        m_keys.insert(SmcCodec::fourCharCode(p + QStringLiteral("Ac")), Key{Key::fanActual, f});
        if (!m_inventory.fans[f].minPath.isEmpty())
            m_keys.insert(SmcCodec::fourCharCode(p + QStringLiteral("Mn")), Key{Key::fanMin, f});
        if (!m_inventory.fans[f].maxPath.isEmpty())
            m_keys.insert(SmcCodec::fourCharCode(p + QStringLiteral("Mx")), Key{Key::fanMax, f});
        // The target key exists only when both the duty and the mode file are known. Without it,
        // reads and writes of the target end in notFound.
        if (!m_inventory.fans[f].enablePath.isEmpty() && !m_inventory.fans[f].pwmPath.isEmpty())
            m_keys.insert(SmcCodec::fourCharCode(p + QStringLiteral("Tg")), Key{Key::fanTarget, f});
    }
    return true;
}

double HwmonSmcTransport::fanMax(int fan) const
{
    const auto v = Hwmon::readRpm(m_inventory.fans[fan].maxPath);
    // A missing or non-positive maximum is replaced by 6000 rpm. Reading and writing a target both
    // scale by this result, so they agree; the FnMx key reports the file's own figure instead.
    return v && *v > 0 ? *v : 6000.0;
}

std::optional<double> HwmonSmcTransport::valueOf(const Key& k) const
{
    switch (k.kind) {
    case Key::temperature: return Hwmon::readCelsius(m_inventory.temps[k.index]);
    case Key::fanCount: return double(m_inventory.fans.size());
    case Key::fanActual: return Hwmon::readRpm(m_inventory.fans[k.index].inputPath);
    case Key::fanMin: return Hwmon::readRpm(m_inventory.fans[k.index].minPath);
    case Key::fanMax: return Hwmon::readRpm(m_inventory.fans[k.index].maxPath);
    case Key::fanTarget: return Hwmon::manualTarget(m_inventory.fans[k.index], fanMax(k.index));
    }
    return std::nullopt;
}

// Returns 0 on success or one of the codes above. Command 9 gives a key's type and size without
// touching the sensor, 5 also reads the value, and 6 sets a fan target.
int HwmonSmcTransport::call(uint32_t selector, const SmcRecord& in, SmcRecord& out)
{
    if (selector != 2)
        return badCommand;
    const auto it = m_keys.constFind(in.key());
    if (it == m_keys.cend())
        return notFound;
    const Key k = *it;
    out = SmcRecord{};
    out.setKey(in.key());
    const bool isTemp = k.kind == Key::temperature;
    const bool isCount = k.kind == Key::fanCount;
    out.setDataType(code(isTemp ? "flt " : isCount ? "ui8 " : "fpe2"));
    out.setDataSize(isTemp ? 4 : isCount ? 1 : 2);
    switch (in.command()) {
    case 9:
        return 0;
    case 5: {
        const auto v = valueOf(k);
        // A sensor that cannot be read now is reported like a key that does not exist, so the
        // caller never receives a made-up zero.
        if (!v || !std::isfinite(*v))
            return notFound;
        uint8_t* b = out.payload();
        if (isTemp) {
            // The float goes out lowest byte first, whatever the host's byte order, because the
            // bits are shifted out as an integer: 1.0 has the bits 3F800000 and is sent as 00 00
            // 80 3F.
            const float f = float(*v);
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i)
                b[i] = uint8_t(bits >> (8 * i));
        } else if (isCount) {
            b[0] = uint8_t(std::clamp(*v, 0.0, 255.0));
        } else {
            // Fan speeds are in quarter turns, highest byte first: 1200 rpm becomes 4800, or hex
            // 12C0, sent as 12 C0. The clamp stops larger values from wrapping round; the top is
            // 16383.75 rpm.
            const auto raw = uint16_t(std::clamp(std::lround(*v * 4.0), 0L, 65535L));
            b[0] = uint8_t(raw >> 8);
            b[1] = uint8_t(raw);
        }
        return 0;
    }
    case 6: {
        if (k.kind != Key::fanTarget)
            return notWritable;
        // Reverses the encoding used for reads: bytes 12 C0 give 4800 and so 1200 rpm. The raw
        // value is unsigned, so the automatic branch below is taken for exactly zero.
        const double rpm = double(uint16_t(in.payload()[0] << 8 | in.payload()[1])) / 4.0;
        const Hwmon::Fan& fan = m_inventory.fans[k.index];
        const bool ok = rpm <= 0 ? Hwmon::restoreAutomatic(fan, recordPath())
                                 : Hwmon::setManual(fan, rpm, fanMax(k.index), recordPath());
        return ok ? 0 : notWritable;
    }
    default:
        return badCommand;
    }
}

std::optional<QString> HwmonSmcTransport::fanControlRefusal(int index) const
{
    if (index < 0 || index >= m_inventory.fans.size())
        return QStringLiteral("No such fan");
    QString why;
    if (Hwmon::canControl(m_inventory.fans[index], &why))
        return std::nullopt;
    return why;
}

// Returns the worst state over the zones that have a readable temperature, or nothing when there
// is none.
std::optional<int> HwmonSmcTransport::thermalState() const
{
    // The thermal zones' trip points: passive cooling means fair, hot means
    // serious, critical means critical.
    const QStringList zones = QDir(m_thermalRoot).entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    if (zones.isEmpty())
        return std::nullopt;
    auto readInt = [](const QString& path) -> std::optional<qint64> {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        bool ok = false;
        const qint64 v = f.read(64).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    };
    std::optional<int> state;
    for (const QString& z : zones) {
        const QString dir = m_thermalRoot + QLatin1Char('/') + z + QLatin1Char('/');
        const auto temp = readInt(dir + QStringLiteral("temp"));
        if (!temp)
            continue;
        int s = 0;
        // Trip points are taken as numbered without gaps from 0: the first missing type file ends
        // the search, and 16 is the upper limit.
        for (int i = 0; i < 16; ++i) {
            QFile typeFile(dir + QStringLiteral("trip_point_%1_type").arg(i));
            if (!typeFile.open(QIODevice::ReadOnly))
                break;
            const QByteArray type = typeFile.readAll().trimmed();
            const auto trip = readInt(dir + QStringLiteral("trip_point_%1_temp").arg(i));
            // Both figures come from the kernel in the same unit, so they are compared raw. At
            // 96000, a passive trip of 95000 counts and a hot trip of 100000 does not, giving
            // state 1. Trips at zero or below are ignored.
            if (!trip || *trip <= 0 || *temp < *trip)
                continue;
            s = std::max(s, type == "critical" ? 3 : type == "hot" ? 2 : type == "passive" ? 1 : 0);
        }
        // Setting the state even when s is 0 separates "measured and normal" from "no zone could
        // be read".
        state = std::max(state.value_or(0), s);
    }
    return state;
}

} // namespace kv
