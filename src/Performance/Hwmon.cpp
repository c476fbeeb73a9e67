/*
 * Finds temperature sensors and fans in the kernel's hwmon and thermal trees, reads them, and
 * switches fans between manual and automatic mode. scan collects the paths that the reading and
 * fan functions work on. Before setManual first changes a fan, it saves the fan's mode in a record
 * file with the current boot id. restoreAutomatic hands back one fan from that record, and
 * restoreRecorded goes through all that are left in it. setManual and restoreRecorded both
 * disregard entries from another boot.
 */
#include "Performance/Hwmon.h"

#include "Platform/Paths.h"
#include "Platform/PrivateFiles.h"
#include "Files/SafeFile.h"
#include "Platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::Hwmon {

namespace {

QByteArray readSmall(const QString& path)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return {};
    char buf[256];
    // One read is enough for these short attributes, and anything past 256 bytes is cut. A failed
    // read and an empty file look the same to the caller.
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    return n > 0 ? QByteArray(buf, int(n)).trimmed() : QByteArray();
}

// An empty path, an unreadable file and text that isn't a number all give nothing, so a missing
// attribute is never taken for a real 0.
std::optional<qint64> readInt(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = readSmall(path).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool writeText(const QString& path, const QByteArray& text)
{
    // Without O_CREAT a missing attribute is an error and not a new file. O_NOFOLLOW refuses a
    // link only in the last part of the path, so linked chip folders still work.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return false;
    // The value must go out in a single write; a partial one counts as failure.
    const bool ok = ::write(fd.get(), text.constData(), size_t(text.size())) == text.size();
    return ok;
}

// Writable by us, and an attribute the driver accepts writes to at all
// (a read-only sysfs attribute has no write bit, and even root cannot set it).
bool writable(const QString& path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && (st.st_mode & 0222) && ::access(native.constData(), W_OK) == 0;
}

// An empty path stands for an attribute the driver doesn't offer, which is what canControl tests
// for.
QString existing(const QString& path) { return QFileInfo::exists(path) ? path : QString(); }

QString bootId()
{
    return QString::fromLatin1(readSmall(QStringLiteral("/proc/sys/kernel/random/boot_id")));
}

struct Record {
    // Stored with links resolved, as canonical returns it, so that lookups compare one spelling.
    QString enablePath;
    // The mode number found before the first change; 2 is used when the record doesn't give one.
    qint64 original = 2;
};

QList<Record> readRecord(const QString& path, QString* recordedBoot)
{
    // The record names files we write to: read only from a trusted folder.
    QFile f;
    QList<Record> out;
    if (!PrivateFiles::openForReading(f, path))
        return out;
    // Reads at most 1 MiB. Text that isn't a JSON object yields an empty one, and so no records
    // and an empty boot id.
    const QJsonObject root = QJsonDocument::fromJson(f.read(1 << 20)).object();
    if (recordedBoot)
        *recordedBoot = root.value(QStringLiteral("bootId")).toString();
    for (const QJsonValue& v : root.value(QStringLiteral("fans")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString p = o.value(QStringLiteral("enable")).toString();
        if (!p.isEmpty())
            out << Record{p, o.value(QStringLiteral("original")).toInteger(2)};
    }
    return out;
}

bool writeRecord(const QString& path, const QList<Record>& records)
{
    // With no fan left to hand back the file goes away, and restoreRecorded can then return at
    // once.
    if (records.isEmpty()) {
        QFile::remove(path);
        return true;
    }
    if (!PrivateFiles::ensureFolder(QFileInfo(path).absolutePath()))
        return false;
    QJsonArray fans;
    for (const Record& r : records)
        fans.append(QJsonObject{{QStringLiteral("enable"), r.enablePath}, {QStringLiteral("original"), r.original}});
    // The whole list is stamped with the present boot id, which is why setManual drops entries of
    // another boot before it adds its own.
    const QJsonObject root{{QStringLiteral("bootId"), bootId()}, {QStringLiteral("fans"), fans}};
    return SafeFile::writeWhole(path, QJsonDocument(root).toJson(QJsonDocument::Compact)).ok();
}

// The mode to hand back: the fan's own automatic mode, or the common one
// when we found it in manual or full-speed mode.
QByteArray automaticMode(qint64 original) { return QByteArray::number(original >= 2 ? original : 2); }

QString canonical(const QString& path)
{
    // Entries under the hwmon class folder are links into the device tree, so one file can be
    // reached by several paths. A path that can't be resolved is kept as given.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

int chipRank(const QString& chip, SensorRole role)
{
    static const QStringList cpu{QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower"),
                                 QStringLiteral("cpu_thermal"), QStringLiteral("x86_pkg_temp")};
    static const QStringList gpu{QStringLiteral("amdgpu"), QStringLiteral("radeon"), QStringLiteral("nouveau"),
                                 QStringLiteral("i915"), QStringLiteral("xe")};
    static const QStringList ssd{QStringLiteral("nvme"), QStringLiteral("drivetemp")};
    static const QStringList board{QStringLiteral("acpitz")};
    const QStringList& list = role == SensorRole::cpu ? cpu : role == SensorRole::gpu ? gpu : role == SensorRole::ssd ? ssd : board;
    // The position in the list is the rank, lower being better, and -1 means the chip doesn't
    // serve this role: k10temp is 1 for cpu and -1 for gpu. Names must match exactly.
    return int(list.indexOf(chip));
}

// Within a chip, the sensor that stands for the whole part comes first.
int labelRank(const QString& label)
{
    static const QStringList preferred{QStringLiteral("Package id 0"), QStringLiteral("Tctl"), QStringLiteral("Tdie"),
                                       QStringLiteral("edge"), QStringLiteral("Composite")};
    const int i = int(preferred.indexOf(label));
    // A label that isn't in the list, or an empty one, ranks 5, behind all the preferred ones.
    return i < 0 ? preferred.size() : i;
}

} // namespace

Inventory scan(const QString& hwmonRoot, const QString& thermalRoot)
{
    Inventory inv;
    // Carries the two sort keys beside the sensor; they are dropped once the order is settled.
    struct Ranked {
        TempSensor s;
        int chip, label;
    };
    QList<Ranked> temps;
    const QStringList chips = QDir(hwmonRoot).entryList({QStringLiteral("hwmon*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    QStringList sorted = chips;
    // Compares the number after "hwmon", so hwmon2 comes before hwmon10, which a text sort would
    // reverse.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    static const QRegularExpression tempInput(QStringLiteral("^temp(\\d+)_input$"));
    static const QRegularExpression fanInput(QStringLiteral("^fan(\\d+)_input$"));
    for (const QString& c : sorted) {
        const QString dir = hwmonRoot + QLatin1Char('/') + c + QLatin1Char('/');
        const QString chip = QString::fromUtf8(readSmall(dir + QStringLiteral("name")));
        const QStringList files = QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
        for (const QString& f : files) {
            if (const auto m = tempInput.match(f); m.hasMatch()) {
                // No chip name stands in more than one role's list, so a temperature input is
                // added at most once, and not at all for an unknown chip.
                for (SensorRole role : {SensorRole::cpu, SensorRole::gpu, SensorRole::ssd, SensorRole::ambient}) {
                    const int rank = chipRank(chip, role);
                    if (rank < 0)
                        continue;
                    // Many inputs have no label file; the label is then empty and ranks last
                    // within its chip.
                    const QString label = QString::fromUtf8(readSmall(dir + QStringLiteral("temp") + m.captured(1) + QStringLiteral("_label")));
                    temps << Ranked{TempSensor{role, chip, label, dir + f}, rank, labelRank(label)};
                }
            }
        }
        // The number gives the order, fan2 before fan10, while the digits are kept as text to
        // rebuild the file names exactly.
        QList<QPair<int, QString>> fanNumbers;
        for (const QString& f : files)
            if (const auto m = fanInput.match(f); m.hasMatch())
                fanNumbers << qMakePair(m.captured(1).toInt(), m.captured(1));
        std::sort(fanNumbers.begin(), fanNumbers.end());
        for (const auto& [n, digits] : fanNumbers) {
            Fan fan;
            fan.chip = chip;
            fan.inputPath = dir + QStringLiteral("fan") + digits + QStringLiteral("_input");
            fan.minPath = existing(dir + QStringLiteral("fan") + digits + QStringLiteral("_min"));
            fan.maxPath = existing(dir + QStringLiteral("fan") + digits + QStringLiteral("_max"));
            // The pwm output with the fan's own number is taken as its control.
            fan.pwmPath = existing(dir + QStringLiteral("pwm") + digits);
            fan.enablePath = existing(dir + QStringLiteral("pwm") + digits + QStringLiteral("_enable"));
            inv.fans << fan;
        }
    }
    // Thermal zones stand in where no hwmon chip reports the part.
    const QStringList zones = QDir(thermalRoot).entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& z : zones) {
        const QString dir = thermalRoot + QLatin1Char('/') + z + QLatin1Char('/');
        const QString type = QString::fromUtf8(readSmall(dir + QStringLiteral("type")));
        for (SensorRole role : {SensorRole::cpu, SensorRole::ambient}) {
            const int rank = chipRank(type, role);
            // Ranks from hwmon chips go no higher than 4, so adding 100 places every zone behind
            // them. A zone of type x86_pkg_temp gets 104, and any coretemp sensor comes before it.
            if (rank >= 0)
                temps << Ranked{TempSensor{role, type, type, dir + QStringLiteral("temp")}, rank + 100, 0};
        }
    }
    // Different roles share the same ranks, so the order only means something within one role,
    // where the first entry is the preferred one. Ties keep the order of discovery.
    std::stable_sort(temps.begin(), temps.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(a.chip, a.label) < std::tie(b.chip, b.label);
    });
    for (const Ranked& r : temps)
        inv.temps << r.s;
    return inv;
}

std::optional<double> readCelsius(const TempSensor& s)
{
    const auto v = readInt(s.inputPath);
    if (!v)
        return std::nullopt;
    // The kernel reports thousandths of a degree, so 45500 becomes 45.5.
    return double(*v) / 1000.0;
}

std::optional<double> readRpm(const QString& path)
{
    const auto v = readInt(path);
    // A negative speed is treated like an unreadable one.
    if (!v || *v < 0)
        return std::nullopt;
    return double(*v);
}

bool canControl(const Fan& fan, QString* why)
{
    // An empty reason is the yes. It is written to why in either case, so a caller's old text is
    // cleared on success. Missing attributes are tested before write access, which gives each case
    // its own message.
    QString reason;
    if (fan.pwmPath.isEmpty() || fan.enablePath.isEmpty())
        reason = QStringLiteral("The %1 driver does not offer control of this fan").arg(fan.chip.isEmpty() ? QStringLiteral("sensor") : fan.chip);
    else if (!writable(fan.pwmPath) || !writable(fan.enablePath))
        reason = QStringLiteral("Fan control needs write access to %1").arg(fan.enablePath);
    if (why)
        *why = reason;
    return reason.isEmpty();
}

std::optional<double> manualTarget(const Fan& fan, double maxRpm)
{
    const auto mode = readInt(fan.enablePath);
    if (!mode)
        return std::nullopt;
    // 0 means the fan is not in manual mode, while no value means the state couldn't be read.
    if (*mode != 1)
        return 0.0;
    const auto duty = readInt(fan.pwmPath);
    if (!duty)
        return std::nullopt;
    // Turns the duty back into a speed. Since setManual rounds to whole steps of 255, the result
    // may differ a little: 1000 of 2000 rpm is stored as 128 and reads back as 1004.
    return std::round(double(std::clamp<qint64>(*duty, 0, 255)) / 255.0 * maxRpm);
}

bool setManual(const Fan& fan, double rpm, double maxRpm, const QString& recordPath)
{
    // Written as a negated comparison so that a maximum that is not a number is refused too, along
    // with zero, before the division below.
    if (!canControl(fan) || !(maxRpm > 0) || !std::isfinite(rpm))
        return false;
    const QString enable = canonical(fan.enablePath);
    QString recordedBoot;
    QList<Record> records = readRecord(recordPath, &recordedBoot);
    // Entries from another boot describe modes that no longer hold, so they must not count as
    // known here.
    if (recordedBoot != bootId())
        records.clear();
    // Only the first change is recorded. On a later call the fan is already in manual mode, and
    // saving that would lose the mode to go back to.
    const bool known = std::any_of(records.cbegin(), records.cend(), [&](const Record& r) { return r.enablePath == enable; });
    if (!known) {
        // If the present mode can't be read there would be nothing to return to, so the fan is
        // left alone.
        const auto current = readInt(fan.enablePath);
        if (!current)
            return false;
        records << Record{enable, *current};
        // Written before the fan changes: a crash right after still leaves the way back.
        if (!writeRecord(recordPath, records))
            return false;
    }
    // A speed outside the range is held to its ends: above the maximum gives 255, below zero gives
    // 0.
    const long duty = std::lround(std::clamp(rpm / maxRpm, 0.0, 1.0) * 255.0);
    // The duty is written only once manual mode was accepted. If the duty then fails, the result
    // is false but the record still lets the fan be restored.
    return writeText(fan.enablePath, "1") && writeText(fan.pwmPath, QByteArray::number(qlonglong(duty)));
}

bool restoreAutomatic(const Fan& fan, const QString& recordPath)
{
    if (fan.enablePath.isEmpty())
        return true;
    const QString enable = canonical(fan.enablePath);
    QString recordedBoot;
    QList<Record> records = readRecord(recordPath, &recordedBoot);
    const auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.enablePath == enable; });
    // Without an entry there is no recorded change to undo, so the fan isn't touched and the call
    // counts as done.
    if (it == records.end())
        return true;
    // On failure the entry stays in the record, so a later call can try again.
    if (!writeText(fan.enablePath, automaticMode(it->original)))
        return false;
    records.erase(it);
    writeRecord(recordPath, records);
    return true;
}

int restoreRecorded(const QString& recordPath, const QString& allowedRoot)
{
    if (!QFileInfo::exists(recordPath))
        return 0;
    QString recordedBoot;
    const QList<Record> records = readRecord(recordPath, &recordedBoot);
    int restored = 0;
    // After a reboot the driver has taken the fans back itself, and hwmon
    // numbers may name other chips now.
    if (recordedBoot == bootId()) {
        static const QRegularExpression enableName(QStringLiteral("/pwm\\d+_enable$"));
        // Root and target are both resolved before they are compared, so the root has to contain
        // the real device files and not only links to them.
        const QString root = canonical(allowedRoot);
        for (const Record& r : records) {
            const QString target = canonical(r.enablePath);
            // The paths come from a file, so each must lie under the root and end in a name like
            // /pwm1_enable before it is written. The added slash keeps a root of /a/b from
            // matching /a/bc.
            if (!target.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'))
                || !enableName.match(target).hasMatch() || target.contains(QLatin1String("/../")))
                continue;
            // Counts only the fans whose mode was really written.
            if (writeText(target, automaticMode(r.original)))
                ++restored;
        }
    }
    QFile::remove(recordPath);
    return restored;
}

QString defaultRecordPath() { return Paths::join(Paths::dataFolder(), QStringLiteral("fan_overrides.json")); }

} // namespace kv::Hwmon
