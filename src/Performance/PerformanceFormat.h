#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The performance screen's records and the rules that turn its figures into
// texts, colours and symbols. Colours are named ("green", "orange" …) and
// mapped to the palette by the view.
namespace kv::Perf {

enum class HealthAlertType { cpu, memory, disk };

struct HealthAlert {
    QUuid id;
    HealthAlertType type = HealthAlertType::cpu;
    QString title;
    QString value;
    QString suggestion;
    QString icon;
    QString color;
};

struct Thresholds {
    double cpu = 80;
    double memory = 85;
    double diskSpace = 10;
};

// The alerts for one sample, in the order processor, memory, disk. A figure
// the machine could not measure raises nothing.
QList<HealthAlert> activeAlerts(std::optional<double> cpuUsage, double memoryUsage, double diskFreePercent,
                                const Thresholds& t);

// "0m" below an hour, "1h 0m" below 25 hours, "1d 1h" from then on.
QString uptimeText(qint64 seconds);

// Battery symbol and colour from the charge and whether it is charging.
QString batteryIcon(int percentage);
QString batteryColor(int percentage, bool isCharging);

// Processor colour: green below 50 %, orange below 80 %, red from 80 %.
QString cpuColor(double usage);
// The integer part and "%": 59.9 reads "59%".
QString percentText(double value);

// Throughput: "%.0f B/s" below 1 KiB/s, "%.1f KB/s" below 1 MiB/s, else "%.1f MB/s".
QString formatSpeed(double bytesPerSecond);

// Temperature levels and their labels and colours.
enum class TemperatureStatus { cool, normal, warm, hot, critical };
TemperatureStatus statusForCPU(double t);
TemperatureStatus statusForGPU(double t);
TemperatureStatus statusForSSD(double t);
QString statusLabel(TemperatureStatus s);
QString statusColor(TemperatureStatus s);
// The whole degrees and "°C": 62.5 reads "62°C".
QString temperatureText(double celsius);

// Thermal pressure states 0 nominal … 3 critical.
QString pressureLabel(int state);
QString pressureIcon(int state);
QString pressureColor(int state);

// Megabits per second for `bytes` moved in `seconds` (a megabit is 10^6 bits).
double megabitsPerSecond(qint64 bytes, double seconds);

// The figures of one `ping` report: the loss from "N% packet loss", the
// average from the "min/avg/max" summary line (round-trip … or rtt …).
struct PingFigures {
    std::optional<double> packetLoss;
    std::optional<double> averageMs;
};
PingFigures parsePing(const QString& output);

} // namespace kv::Perf
