/*
 * Turns raw performance figures into what the screen shows: alerts, texts, icon names, colours and
 * temperature ratings, and also works out transfer speeds and reads ping output. The functions
 * keep no changing state between calls, so they can be called in any order. Labels and colours for
 * a rating are chosen separately from the rating itself, which keeps the temperature limits in one
 * place.
 */
#include "Performance/PerformanceFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace kv::Perf {

namespace {

// Cuts the fraction off instead of rounding, so 89.9 gives "89" and a value never looks as if it
// had reached the next whole number. NaN and infinity are caught first because converting them to
// an integer is undefined.
QString wholeNumber(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(std::trunc(v)));
}

HealthAlert alert(HealthAlertType type, const char* title, const QString& value, const char* suggestion,
                  const char* icon, const char* color)
{
    // Each alert gets a fresh id, so the same condition found twice yields two different ids;
    // compare by type to recognise it.
    return HealthAlert{QUuid::createUuid(), type, QString::fromUtf8(title), value, QString::fromUtf8(suggestion),
                       QString::fromUtf8(icon), QString::fromUtf8(color)};
}

} // namespace

// Limits are inclusive, and the full value is compared before it is cut for display: with a limit
// of 90, 89.9 raises nothing and 90.7 shows "90%". An absent processor figure is skipped, as is a
// free disk share of 0 or less. The order is always processor, memory, disk.
QList<HealthAlert> activeAlerts(std::optional<double> cpuUsage, double memoryUsage, double diskFreePercent,
                                const Thresholds& t)
{
    QList<HealthAlert> out;
    if (cpuUsage && *cpuUsage >= t.cpu)
        out << alert(HealthAlertType::cpu, "High CPU Usage", wholeNumber(*cpuUsage) + QLatin1Char('%'),
                     "Close resource-heavy apps", "cpu", "red");
    if (memoryUsage >= t.memory)
        out << alert(HealthAlertType::memory, "High RAM Usage", wholeNumber(memoryUsage) + QLatin1Char('%'),
                     "Close unused apps or restart", "memorychip", "orange");
    if (diskFreePercent > 0 && diskFreePercent <= t.diskSpace)
        out << alert(HealthAlertType::disk, "Low Disk Space", wholeNumber(diskFreePercent) + QStringLiteral("% free"),
                     "Free up space using Cleanup", "internaldrive", "red");
    return out;
}

QString uptimeText(qint64 s)
{
    if (s < 0)
        s = 0;
    const qint64 h = s / 3600;
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char('m');
    // Hours run on until 25 h (90000 s), so the first day text is "1d 1h" and never "1d 0h". 3599
    // s gives "59m", 3600 s "1h 0m" and 89999 s "24h 59m".
    if (s < 90000)
        return QString::number(h) + QStringLiteral("h ") + QString::number((s % 3600) / 60) + QLatin1Char('m');
    return QString::number(h / 24) + QStringLiteral("d ") + QString::number(h % 24) + QLatin1Char('h');
}

QString batteryIcon(int p)
{
    // The bounds are exclusive: 76 shows the full symbol, 75 the next one down, and 10 or less the
    // empty one.
    const char* level = p > 75 ? "100" : p > 50 ? "75" : p > 25 ? "50" : p > 10 ? "25" : "0";
    return QStringLiteral("battery.") + QLatin1String(level);
}

QString batteryColor(int p, bool isCharging)
{
    // Charging wins over the level, so 5 percent on the charger is green. Off the charger, 11 to
    // 20 is orange and 10 or less is red.
    if (isCharging || p > 20)
        return QStringLiteral("green");
    return p < 11 ? QStringLiteral("red") : QStringLiteral("orange");
}

QString cpuColor(double usage)
{
    // The limits belong to the higher band: 50 is orange and 80 is red. NaN fails both comparisons
    // and ends up red.
    if (usage < 50)
        return QStringLiteral("green");
    return usage < 80 ? QStringLiteral("orange") : QStringLiteral("red");
}

QString percentText(double value) { return wholeNumber(value) + QLatin1Char('%'); }

QString formatSpeed(double x)
{
    // Units step by 1024, so 1536 gives "1.5 KB/s". The unit is picked before rounding, which is
    // why a value just under 1048576 reads "1024.0 KB/s".
    if (x < 1024)
        return QString::asprintf("%.0f B/s", x);
    if (x < 1048576)
        return QString::asprintf("%.1f KB/s", x / 1024);
    return QString::asprintf("%.1f MB/s", x / 1048576);
}

namespace {
// Bounds of cool, normal, warm and hot; anything else (NaN included) is critical.
TemperatureStatus rate(double t, double a, double b, double c, double d)
{
    // A temperature equal to a bound falls in the warmer band. The bounds must rise from a to d
    // for the bands to join without gaps.
    if (t < a)
        return TemperatureStatus::cool;
    if (t >= a && t < b)
        return TemperatureStatus::normal;
    if (t >= b && t < c)
        return TemperatureStatus::warm;
    if (t >= c && t < d)
        return TemperatureStatus::hot;
    return TemperatureStatus::critical;
}
} // namespace

// The limits differ by part: 65 degrees is normal for the processor, warm for graphics and hot for
// a drive.
TemperatureStatus statusForCPU(double t) { return rate(t, 50, 70, 85, 95); }
TemperatureStatus statusForGPU(double t) { return rate(t, 45, 65, 80, 90); }
TemperatureStatus statusForSSD(double t) { return rate(t, 40, 50, 60, 70); }

QString statusLabel(TemperatureStatus s)
{
    switch (s) {
    case TemperatureStatus::cool: return QStringLiteral("Cool");
    case TemperatureStatus::normal: return QStringLiteral("Normal");
    case TemperatureStatus::warm: return QStringLiteral("Warm");
    case TemperatureStatus::hot: return QStringLiteral("Hot");
    // Critical shares the final return with values outside the enum. Leaving out a default lets
    // compilers warn when a new status is not handled.
    case TemperatureStatus::critical: break;
    }
    return QStringLiteral("Critical");
}

QString statusColor(TemperatureStatus s)
{
    switch (s) {
    case TemperatureStatus::cool: return QStringLiteral("blue");
    case TemperatureStatus::normal: return QStringLiteral("green");
    case TemperatureStatus::warm: return QStringLiteral("yellow");
    case TemperatureStatus::hot: return QStringLiteral("orange");
    case TemperatureStatus::critical: break;
    }
    return QStringLiteral("red");
}

QString temperatureText(double c) { return wholeNumber(c) + QStringLiteral("°C"); }

// The 0 to 3 scale matches what HwmonSmcTransport::thermalState() returns. Label, icon and colour
// each have their own switch, so a new level must be added to all three.
QString pressureLabel(int s)
{
    switch (s) {
    case 0: return QStringLiteral("Normal");
    case 1: return QStringLiteral("Slightly Elevated");
    case 2: return QStringLiteral("High");
    case 3: return QStringLiteral("Critical");
    default: return QStringLiteral("Unknown");
    }
}

QString pressureIcon(int s)
{
    switch (s) {
    case 0: return QStringLiteral("checkmark.circle.fill");
    case 1: return QStringLiteral("exclamationmark.circle.fill");
    case 2: return QStringLiteral("exclamationmark.triangle.fill");
    case 3: return QStringLiteral("flame.fill");
    default: return QStringLiteral("questionmark.circle");
    }
}

QString pressureColor(int s)
{
    switch (s) {
    case 0: return QStringLiteral("green");
    case 1: return QStringLiteral("yellow");
    case 2: return QStringLiteral("orange");
    case 3: return QStringLiteral("red");
    default: return QStringLiteral("gray");
    }
}

double megabitsPerSecond(qint64 bytes, double seconds)
{
    // Written as a negation so that NaN is caught along with zero and negative times. Megabits are
    // decimal: 10,000,000 bytes in 0.8 s give 100.
    if (!(seconds > 0))
        return 0;
    return double(bytes) / seconds * 8.0 / 1'000'000.0;
}

// The two figures are looked for independently, and one that is not found stays unset. When no
// reply came back there is typically a loss figure but no timing summary.
PingFigures parsePing(const QString& output)
{
    PingFigures f;
    static const QRegularExpression loss(QStringLiteral("(\\d+(?:\\.\\d+)?)% packet loss"));
    if (const auto m = loss.match(output); m.hasMatch()) {
        bool ok = false;
        const double v = m.captured(1).toDouble(&ok);
        if (ok)
            f.packetLoss = v;
    }
    // Accepts the wording of both Linux and BSD ping. From "rtt min/avg/max/mdev =
    // 10.1/11.2/12.9/0.8 ms" the capture is split at the slashes, and the second part, 11.2, is
    // the average.
    static const QRegularExpression summary(
        QStringLiteral("(?:round-trip|rtt) min/avg/max/(?:stddev|mdev) = ([\\d./]+)"));
    if (const auto m = summary.match(output); m.hasMatch()) {
        const QStringList parts = m.captured(1).split(QLatin1Char('/'));
        if (parts.size() >= 2) {
            bool ok = false;
            const double v = parts[1].toDouble(&ok);
            if (ok)
                f.averageMs = v;
        }
    }
    return f;
}

} // namespace kv::Perf
