#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace kv {

// The 76-byte parameter record of every sensor-controller call: key at 0,
// data size at 28, data type at 32, command at 39, payload b0…b31 at 44.
// Integers in host (little-endian) order.
struct SmcRecord {
    std::array<uint8_t, 76> bytes{};

    uint32_t key() const { return u32(0); }
    void setKey(uint32_t v) { setU32(0, v); }
    uint32_t dataSize() const { return u32(28); }
    void setDataSize(uint32_t v) { setU32(28, v); }
    uint32_t dataType() const { return u32(32); }
    void setDataType(uint32_t v) { setU32(32, v); }
    uint8_t command() const { return bytes[39]; }
    void setCommand(uint8_t c) { bytes[39] = c; }
    uint8_t* payload() { return bytes.data() + 44; }
    const uint8_t* payload() const { return bytes.data() + 44; }

private:
    uint32_t u32(int at) const
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
    }
    void setU32(int at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
};

namespace SmcCodec {
// The first four characters' UTF-8 bytes folded into a code, first byte highest.
uint32_t fourCharCode(const QString& key);
// A payload of the given data type ("sp78", "fpe2", "flt ", others as 16-bit /256).
double decode(uint32_t dataType, const uint8_t* b);
// A speed as the controller's write takes it: value × 4, big-endian, in b0 and b1.
void encodeWrite(uint16_t value, uint8_t* b);
} // namespace SmcCodec

// The two operations the controller offers: open, and one structured call
// with an input and an output record. Return code 0 is success.
class SmcTransport {
public:
    virtual ~SmcTransport() = default;
    // Whether the controller exists on this machine at all; asked before open.
    virtual bool find() { return true; }
    virtual bool open() = 0;
    virtual int call(uint32_t selector, const SmcRecord& in, SmcRecord& out) = 0;
    // Why fan `index` cannot be controlled, when it cannot.
    virtual std::optional<QString> fanControlRefusal(int index) const
    {
        Q_UNUSED(index);
        return std::nullopt;
    }
    // The machine's thermal pressure (0 nominal … 3 critical) when it can be told.
    virtual std::optional<int> thermalState() const { return std::nullopt; }
};

struct FanReading {
    int id = 0;
    QString name;
    int currentRPM = 0;
    int minRPM = 1000;
    int maxRPM = 6000;
    std::optional<int> targetMinRPM;
    // Whether the controls may change this fan, and why not.
    bool controllable = true;
    QString controlNote;
};

struct ThermalPressure {
    int state = 0;
};

struct ThermalReadings {
    std::optional<double> cpuTemp, gpuTemp, ssdTemp, ambientTemp;
    QList<FanReading> fans;
    std::optional<ThermalPressure> thermalPressure;
};

// Temperatures and fans through the sensor controller's keys.
class SMCService {
public:
    explicit SMCService(std::unique_ptr<SmcTransport> transport);
    // The machine's own: the hardware monitors of this machine behind the keys.
    static SMCService& shared();

    bool isConnected() const { return m_connected; }

    std::optional<double> getCPUTemperature();
    std::optional<double> getGPUTemperature();
    std::optional<double> getSSDTemperature();
    std::optional<double> getAmbientTemperature();
    int getFanCount();
    QList<FanReading> getFanSpeeds();
    bool setFanMinimum(int fanIndex, int rpm);
    bool resetFanToAuto(int fanIndex);
    void resetAllFansToAuto();
    std::optional<ThermalPressure> getSystemThermalState();
    ThermalReadings getAllReadings();

    std::optional<double> readKey(const QString& key);
    bool writeKey(const QString& key, uint16_t value);

private:
    std::optional<double> firstValid(const QStringList& keys, double below, const char* label);

    std::unique_ptr<SmcTransport> m_transport;
    bool m_connected = false;
    QMutex m_announcedLock;
    QHash<QString, QString> m_announced;   // the key last told for each temperature
};

} // namespace kv
