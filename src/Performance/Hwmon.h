#pragma once

#include <QList>
#include <QString>
#include <optional>

// Temperatures and fans from the kernel's hardware monitors
// (/sys/class/hwmon) and thermal zones (/sys/class/thermal), and fan control
// through the hwmon pwm files.
namespace kv::Hwmon {

enum class SensorRole { cpu, gpu, ssd, ambient };

struct TempSensor {
    SensorRole role = SensorRole::cpu;
    QString chip;        // the driver's name ("coretemp", "nvme" …)
    QString label;       // tempN_label, or the zone type
    QString inputPath;   // millidegrees Celsius
};

struct Fan {
    QString chip;
    QString inputPath;      // fanN_input, rpm
    QString minPath;        // fanN_min, may be empty
    QString maxPath;        // fanN_max, may be empty
    QString pwmPath;        // pwmN, 0..255, may be empty
    QString enablePath;     // pwmN_enable (1 manual, 2+ automatic), may be empty
};

struct Inventory {
    QList<TempSensor> temps;   // best first within each role
    QList<Fan> fans;
};

// What the two trees hold. Roles: CPU packages (coretemp, k10temp, zenpower,
// cpu_thermal, x86_pkg_temp zones), graphics (amdgpu, radeon, nouveau, i915,
// xe), drives (nvme, drivetemp), and the ACPI zone (acpitz) as the board's.
Inventory scan(const QString& hwmonRoot = QStringLiteral("/sys/class/hwmon"),
               const QString& thermalRoot = QStringLiteral("/sys/class/thermal"));

std::optional<double> readCelsius(const TempSensor& s);
std::optional<double> readRpm(const QString& path);

// Whether the fan's speed can be set by us, and if not, why.
bool canControl(const Fan& fan, QString* why = nullptr);

// Current manual target of a fan in rpm, derived from its pwm duty and its
// maximum; 0 while the fan is under automatic control; nothing when the
// fan has no pwm files.
std::optional<double> manualTarget(const Fan& fan, double maxRpm);

// Puts the fan in manual mode at the duty that gives `rpm` of `maxRpm`.
// The fan's previous mode is written to `recordPath` (0600) before anything
// changes, so that a later start can put it back if we die meanwhile.
bool setManual(const Fan& fan, double rpm, double maxRpm, const QString& recordPath);
// Hands a fan we put in manual mode back to automatic control and drops it
// from the record. A fan we never changed is left alone (and counts as done).
bool restoreAutomatic(const Fan& fan, const QString& recordPath);
// Puts back every fan the record lists, when the record was written since
// this boot and names pwm files below `allowedRoot`; then removes the record.
// Returns how many fans were handed back.
int restoreRecorded(const QString& recordPath, const QString& allowedRoot = QStringLiteral("/sys/"));

// Where the record lives: the application's data folder.
QString defaultRecordPath();

} // namespace kv::Hwmon
