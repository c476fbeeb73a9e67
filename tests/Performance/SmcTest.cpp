/*
 * Checks how sensor and fan keys become temperatures and speeds, first against a controller held
 * in memory and then against a folder of files shaped like the Linux hwmon tree. FakeTransport
 * answers the records SMCService sends and notes what is written. The HwmonTree tests put
 * HwmonSmcTransport in its place, so the same service calls end in reads and writes of files. The
 * fan tests rest on one order: the fan's own mode is recorded when manual mode is set, and the
 * record is removed once that mode has been written back.
 */
#include "Performance/HwmonSmcTransport.h"
#include "Performance/SMCService.h"
#include "Performance/Hwmon.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kv;

namespace {

// The first character lands in the highest byte: "TC0P" gives 0x54433050.
uint32_t code(const char* s) { return SmcCodec::fourCharCode(QString::fromLatin1(s)); }

// A controller that serves fixed keys, as the record layout says.
class FakeTransport : public SmcTransport {
public:
    struct Value {
        // Kept as a pointer, so the text must outlive the fake; the tests pass string literals.
        const char* type;
        std::array<uint8_t, 4> bytes;
    };
    QHash<uint32_t, Value> keys;
    // Key name and the two payload bytes of each write, oldest first. A write is only noted here
    // and does not alter keys, so a later read of the same key still gives the value put in by
    // set().
    QList<QPair<QString, QByteArray>> writes;
    bool opens = true;

    bool open() override { return opens; }
    // Plays the two-step exchange a read needs: command 9 asks for a key's type and size, command
    // 5 then fetches the bytes. Command 6 writes. Zero means success; an unknown key gives 1 and
    // an unknown command 2.
    int call(uint32_t selector, const SmcRecord& in, SmcRecord& out) override
    {
        EXPECT_EQ(selector, 2u);
        const auto it = keys.constFind(in.key());
        if (it == keys.cend())
            return 1;
        // Clears whatever an earlier call left in the reply, so a stale payload cannot pass for an
        // answer.
        out = SmcRecord{};
        out.setDataType(code(it->type));
        out.setDataSize(2);
        if (in.command() == 9)
            return 0;
        if (in.command() == 5) {
            // The caller has to pass on the size it learned from command 9.
            EXPECT_EQ(in.dataSize(), 2u);
            std::copy(it->bytes.begin(), it->bytes.end(), out.payload());
            return 0;
        }
        if (in.command() == 6) {
            const uint32_t k = in.key();
            // Unpacks the key from its highest byte down, the reverse of code(), and ends it with
            // a zero so that it reads as a string.
            const char name[5] = {char(k >> 24), char(k >> 16), char(k >> 8), char(k), 0};
            writes << qMakePair(QString::fromLatin1(name), QByteArray(reinterpret_cast<const char*>(in.payload()), 2));
            return 0;
        }
        return 2;
    }
    void set(const char* key, const char* type, std::array<uint8_t, 4> b) { keys.insert(code(key), Value{type, b}); }
};

std::array<uint8_t, 4> fpe2(double rpm)
{
    // Fixed point with two fraction bits, high byte first: 2000 rpm * 4 = 8000 = 0x1F40. Sixteen
    // bits hold no more than 16383.75 rpm.
    const auto raw = uint16_t(rpm * 4);
    return {uint8_t(raw >> 8), uint8_t(raw), 0, 0};
}
std::array<uint8_t, 4> sp78(double c)
{
    // Signed fixed point with eight fraction bits: 61.5 * 256 = 15744 = 0x3D80. The step through
    // int16_t keeps negative values in two's complement, so -0.5 becomes 0xFF80; values must stay
    // below 128.
    const auto raw = uint16_t(int16_t(c * 256));
    return {uint8_t(raw >> 8), uint8_t(raw), 0, 0};
}

void writeSmcFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A fatal assertion leaves only this helper: the test that called it is marked failed but runs
    // on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}
QByteArray read(const QString& path)
{
    QFile f(path);
    // Trimming drops the newline sysfs-style files end with, and the marker tells an absent file
    // from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("<missing>");
}

} // namespace

TEST(SmcCodec, KeysRecordAndTypes)
{
    EXPECT_EQ(code("TC0P"), uint32_t('T') << 24 | uint32_t('C') << 16 | uint32_t('0') << 8 | uint32_t('P'));
    // Characters after the fourth are ignored.
    EXPECT_EQ(SmcCodec::fourCharCode("F10Ac"), code("F10A"));
    // A short key is not padded: its characters fill the low bytes, so "AB" is 0x4142.
    EXPECT_EQ(SmcCodec::fourCharCode("AB"), uint32_t('A') << 8 | 'B');

    SmcRecord r;
    r.setKey(code("TC0P"));
    r.setDataSize(2);
    r.setCommand(9);
    EXPECT_EQ(r.bytes.size(), 76u);
    EXPECT_EQ(r.bytes[0], 'P');   // host (little-endian) order
    EXPECT_EQ(r.bytes[28], 2);
    EXPECT_EQ(r.bytes[39], 9);

    const struct {
        const char* type;
        std::array<uint8_t, 4> b;
        double value;
    } cases[] = {
        {"sp78", {0xFF, 0x80, 0, 0}, -0.5},
        {"sp78", {0x2D, 0x40, 0, 0}, 45.25},
        {"fpe2", {0x1F, 0x40, 0, 0}, 2000},
        {"flt ", {0x00, 0x00, 0x48, 0x42}, 50.0},
        {"ui8 ", {0x03, 0x00, 0, 0}, 3},
        {"ui16", {0x01, 0x00, 0, 0}, 1},
    };
    // The byte order depends on the type. 0x2D40 / 256 = 45.25 and 0x1F40 / 4 = 2000 are read high
    // byte first, while the float 0x42480000 and the ui16 value 1 have their low byte first.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(SmcCodec::decode(code(c.type), c.b.data()), c.value) << c.type;

    uint8_t out[2];
    SmcCodec::encodeWrite(2000, out);
    EXPECT_EQ(out[0], 0x1F);
    EXPECT_EQ(out[1], 0x40);
}

TEST(SMCService, CandidatesRangesFansAndFallbacks)
{
    auto fake = std::make_unique<FakeTransport>();
    // The service takes ownership below; this pointer stays good for as long as smc lives and lets
    // the test look at the writes.
    FakeTransport* t = fake.get();
    t->set("TC0P", "sp78", sp78(0));      // exactly 0: rejected
    t->set("TC0D", "sp78", sp78(61.5));
    t->set("Ts0P", "sp78", sp78(100));    // exactly 100: rejected for the SSD
    t->set("TA0P", "sp78", sp78(60));     // exactly 60: rejected for ambient
    t->set("TA1P", "sp78", sp78(25));
    t->set("FNum", "ui8 ", {1, 0, 0, 0});
    t->set("F0Ac", "fpe2", fpe2(1850));
    t->set("F0Tg", "fpe2", fpe2(0));
    SMCService smc(std::move(fake));
    EXPECT_TRUE(smc.isConnected());
    // TC0P is refused for its zero, so the next candidate that answers in range supplies the
    // value.
    EXPECT_EQ(*smc.getCPUTemperature(), 61.5);
    EXPECT_FALSE(smc.getGPUTemperature());
    EXPECT_FALSE(smc.getSSDTemperature());
    EXPECT_EQ(*smc.getAmbientTemperature(), 25);
    EXPECT_EQ(smc.getFanCount(), 2);   // one reported: still two probed
    const QList<FanReading> fans = smc.getFanSpeeds();
    ASSERT_EQ(fans.size(), 1);          // index 1 has no actual speed and drops out
    // Names count from 1 while indexes and keys count from 0.
    EXPECT_EQ(fans[0].name, "Fan 1");
    EXPECT_EQ(fans[0].currentRPM, 1850);
    // The fake holds no key for either limit, so 1000 and 6000 are the service's defaults.
    EXPECT_EQ(fans[0].minRPM, 1000);
    EXPECT_EQ(fans[0].maxRPM, 6000);
    EXPECT_EQ(fans[0].targetMinRPM, 0);

    EXPECT_TRUE(smc.setFanMinimum(0, 2000));
    ASSERT_EQ(t->writes.size(), 1);
    EXPECT_EQ(t->writes[0].first, "F0Tg");
    EXPECT_EQ(t->writes[0].second, QByteArray("\x1F\x40", 2));
    // 70000 * 4 = 280000 does not fit in sixteen bits. The count of writes checked after the reset
    // also shows that this call wrote nothing.
    EXPECT_FALSE(smc.setFanMinimum(0, 70000));
    smc.resetAllFansToAuto();
    EXPECT_EQ(t->writes.size(), 2);   // index 1 has no target key: only index 0 is written
    // A target of zero hands the fan back to automatic control.
    EXPECT_EQ(t->writes.last().second, QByteArray("\0\0", 2));

    const ThermalReadings r = smc.getAllReadings();
    EXPECT_FALSE(r.thermalPressure);   // a fan is readable
}

// The screen asks for the temperatures every second: the line naming the
// sensor is printed when it is found, and again only when another one
// answers, not at every reading.
TEST(SMCService, TheSensorFoundIsToldOnceNotAtEveryReading)
{
    auto fake = std::make_unique<FakeTransport>();
    FakeTransport* t = fake.get();
    t->set("TC0D", "sp78", sp78(61.5));
    SMCService smc(std::move(fake));
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(smc.getCPUTemperature());
    // Taking the first sensor away forces a new search, and the second reading of 70 must then
    // stay silent.
    t->keys.remove(code("TC0D"));
    t->set("TC1C", "sp78", sp78(70));
    ASSERT_EQ(*smc.getCPUTemperature(), 70);
    ASSERT_EQ(*smc.getCPUTemperature(), 70);
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(out.count("SMCService: Found CPU temp via key TC0D: 61.5°C"), 1) << out.toStdString();
    EXPECT_EQ(out.count("SMCService: Found CPU temp via key TC1C: 70.0°C"), 1) << out.toStdString();
    // Seven readings, two sensors, two lines: no other key may be announced in between.
    EXPECT_EQ(out.count("SMCService: Found"), 2) << out.toStdString();
}

TEST(SMCService, NotConnectedReadsNothing)
{
    auto fake = std::make_unique<FakeTransport>();
    fake->opens = false;
    // A good value is in place, so the empty answers below come from the failed open and not from
    // a missing key.
    fake->set("TC0P", "sp78", sp78(50));
    SMCService smc(std::move(fake));
    EXPECT_FALSE(smc.isConnected());
    EXPECT_FALSE(smc.getCPUTemperature());
    // The count does not depend on the connection: two fans are still probed, and neither answers.
    EXPECT_EQ(smc.getFanCount(), 2);
    EXPECT_TRUE(smc.getFanSpeeds().isEmpty());
    EXPECT_FALSE(smc.resetFanToAuto(0));
}

// A hardware-monitor tree as the kernel lays it out, in a temporary folder.
class HwmonTree : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString hwmon, thermal, record;
    void SetUp() override
    {
        hwmon = dir.filePath("hwmon");
        thermal = dir.filePath("thermal");
        // The data folder is not created here, so whoever writes the record has to make it.
        record = dir.filePath("data/fan_overrides.json");
        writeSmcFile(hwmon + "/hwmon0/name", "acpitz\n");
        writeSmcFile(hwmon + "/hwmon0/temp1_input", "27800\n");
        writeSmcFile(hwmon + "/hwmon2/name", "coretemp\n");
        writeSmcFile(hwmon + "/hwmon2/temp1_label", "Core 0\n");
        // Temperatures are in thousandths of a degree: 58000 is 58.0 °C.
        writeSmcFile(hwmon + "/hwmon2/temp1_input", "58000\n");
        writeSmcFile(hwmon + "/hwmon2/temp2_label", "Package id 0\n");
        writeSmcFile(hwmon + "/hwmon2/temp2_input", "62500\n");
        writeSmcFile(hwmon + "/hwmon3/name", "nvme\n");
        writeSmcFile(hwmon + "/hwmon3/temp1_label", "Composite\n");
        writeSmcFile(hwmon + "/hwmon3/temp1_input", "41850\n");
        writeSmcFile(hwmon + "/hwmon4/name", "nct6775\n");
        writeSmcFile(hwmon + "/hwmon4/fan1_input", "1200\n");
        writeSmcFile(hwmon + "/hwmon4/fan1_min", "600\n");
        writeSmcFile(hwmon + "/hwmon4/fan1_max", "3000\n");
        writeSmcFile(hwmon + "/hwmon4/pwm1", "90\n");
        writeSmcFile(hwmon + "/hwmon4/pwm1_enable", "5\n");   // the chip's own automatic mode
        writeSmcFile(hwmon + "/hwmon4/fan2_input", "900\n");
        writeSmcFile(hwmon + "/hwmon4/pwm2", "128\n");
        writeSmcFile(hwmon + "/hwmon4/pwm2_enable", "2\n");
        // Write access goes only after the contents are in place, since writeSmcFile could not
        // open the files afterwards. Fan 2 can then be read but not controlled.
        QFile::setPermissions(hwmon + "/hwmon4/pwm2", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QFile::setPermissions(hwmon + "/hwmon4/pwm2_enable", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        QDir().mkpath(thermal);
    }
    // Each call builds a new service over the same files, which lets a test act out a restart.
    std::unique_ptr<SMCService> service()
    {
        return std::make_unique<SMCService>(std::make_unique<HwmonSmcTransport>(hwmon, thermal, record));
    }
};

TEST_F(HwmonTree, SensorsAnswerThePartsKeys)
{
    auto smc = service();
    EXPECT_DOUBLE_EQ(*smc->getCPUTemperature(), 62.5);   // the package, not a core
    // The core's own sensor can still be reached by its key, although the package wins for the CPU
    // temperature.
    EXPECT_DOUBLE_EQ(*smc->readKey("TC0D"), 58.0);
    // 41.85 and 27.8 have no exact binary form, unlike 62.5 and 58.0, hence the tolerance.
    EXPECT_NEAR(*smc->getSSDTemperature(), 41.85, 1e-4);
    EXPECT_NEAR(*smc->getAmbientTemperature(), 27.8, 1e-4);
    EXPECT_FALSE(smc->getGPUTemperature());
    const QList<FanReading> fans = smc->getFanSpeeds();
    ASSERT_EQ(fans.size(), 2);
    EXPECT_EQ(fans[0].currentRPM, 1200);
    EXPECT_EQ(fans[0].minRPM, 600);
    EXPECT_EQ(fans[0].maxRPM, 3000);
    EXPECT_EQ(fans[0].targetMinRPM, 0);   // automatic
    EXPECT_TRUE(fans[0].controllable);
    EXPECT_EQ(fans[1].minRPM, 1000);       // no fan2_min: the default
    EXPECT_FALSE(fans[1].controllable);
    EXPECT_TRUE(fans[1].controlNote.contains("write access")) << fans[1].controlNote.toStdString();
}

TEST_F(HwmonTree, ManualModeIsRecordedAndHandedBack)
{
    auto smc = service();
    ASSERT_TRUE(smc->setFanMinimum(0, 1500));
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm1_enable"), "1");
    // The duty runs from 0 to 255: 1500 / 3000 * 255 = 127.5, rounded to 128.
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm1"), "128");   // 1500 of 3000 rpm
    // Rounding the duty shows on the way back: 128 / 255 * 3000 = 1505.9, so 1506 and not the 1500
    // asked for.
    EXPECT_EQ(*smc->readKey("F0Tg"), 1506);          // read back from the duty
    // The record names the fan and its own mode, and only we can read it.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(record).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(read(record).contains("pwm1_enable"));

    EXPECT_FALSE(smc->setFanMinimum(1, 1500));   // not writable: refused, nothing changed
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm2_enable"), "2");

    smc->resetAllFansToAuto();
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm1_enable"), "5");   // back to the chip's automatic mode
    // With no fan left to hand back, the record is deleted, so the next start finds nothing to
    // restore.
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(HwmonTree, AFanLeftInManualModeByACrashIsRestoredAtTheNextStart)
{
    {
        auto smc = service();
        ASSERT_TRUE(smc->setFanMinimum(0, 3000));
    }   // the process "dies": nothing reset the fan
    // Destroying the service does not touch the fan; only the record knows that its own mode was
    // 5.
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm1_enable"), "1");
    // The second argument is the folder that recorded paths must lie in; the result counts the
    // fans restored.
    EXPECT_EQ(Hwmon::restoreRecorded(record, dir.path()), 1);
    EXPECT_EQ(read(hwmon + "/hwmon4/pwm1_enable"), "5");
    EXPECT_FALSE(QFile::exists(record));

    // A record naming a file outside the allowed tree, or not a pwm mode
    // file, is not followed.
    const QString outside = dir.filePath("elsewhere/pwm1_enable");
    writeSmcFile(outside, "1\n");
    writeSmcFile(dir.filePath("hwmon/hwmon4/notes"), "x\n");
    // The running boot's own id goes into the record, so a record from an earlier boot cannot
    // explain the refusal below.
    const QByteArray bootId = read("/proc/sys/kernel/random/boot_id");
    writeSmcFile(record, "{\"bootId\":\"" + bootId + "\",\"fans\":[{\"enable\":\"" + outside.toUtf8()
                      + "\",\"original\":2},{\"enable\":\"" + dir.filePath("hwmon/hwmon4/notes").toUtf8() + "\",\"original\":2}]}");
    // The allowed folder is now hwmon itself. The first path lies beside it; the second lies
    // inside but is not named like a mode file. Neither may receive the 2 that the record asks
    // for.
    EXPECT_EQ(Hwmon::restoreRecorded(record, hwmon), 0);
    EXPECT_EQ(read(outside), "1");
    EXPECT_EQ(read(dir.filePath("hwmon/hwmon4/notes")), "x");
}

// No hardware-monitor tree, or one whose chips carry no sensor: the
// controller is not there, and the log and the state say so.
TEST_F(HwmonTree, NoSensorsIsNotConnected)
{
    QTemporaryDir bare;
    writeSmcFile(bare.filePath("hwmon/hwmon0/name"), "ac\n");
    // The first root does not exist; the second has a chip with a name and nothing to read.
    for (const QString& root : {dir.filePath("absent/hwmon"), bare.filePath("hwmon")}) {
        SCOPED_TRACE(root.toStdString());
        testing::internal::CaptureStdout();
        SMCService smc(std::make_unique<HwmonSmcTransport>(root, dir.filePath("absent/thermal"), record));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "SMCService: Could not find AppleSMC service\n"
                  "SMCService: Connection status = failed\n");
        EXPECT_FALSE(smc.isConnected());
        const ThermalReadings r = smc.getAllReadings();
        EXPECT_FALSE(r.cpuTemp || r.gpuTemp || r.ssdTemp || r.ambientTemp);
        EXPECT_TRUE(r.fans.isEmpty());
        EXPECT_FALSE(r.thermalPressure);   // no zones: nothing to tell
    }
    testing::internal::CaptureStdout();
    // The full tree serves as the counterpart: one status line and no complaint about the service.
    EXPECT_TRUE(service()->isConnected());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SMCService: Connection status = connected\n");
}
