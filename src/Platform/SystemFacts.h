#pragma once

#include <QByteArray>
#include <QString>

// Facts about the machine, gathered from Linux's own sources and written in
// the "Label: value" report form that the system specs service parses:
//   hardware report  -> "Model Name:", "Chip:", "Memory:", "Serial Number (system):"
//   startup disk     -> "Volume Name:"
// A fact with no honest source is left out of the report, so the reader's
// own default applies.
namespace kv::SystemFacts {

// Builds the hardware report from the raw texts of /sys/class/dmi/id/product_name,
// /proc/cpuinfo, /proc/meminfo and /sys/class/dmi/id/product_serial (any may be empty).
QString hardwareReportFrom(const QString& productName, const QByteArray& cpuinfo, const QByteArray& meminfo,
                           const QString& serial);
// The same, read from this machine.
QString hardwareReport();

// "Volume Name: <label>" for a labelled root file system, empty otherwise.
QString startupDiskReportFrom(const QString& rootLabel);
QString startupDiskReport();

// The operating system's name and version ("Debian GNU/Linux 12") from
// os-release text: NAME and VERSION_ID, else PRETTY_NAME; empty when neither.
QString osNameFrom(const QByteArray& osRelease);
// From /etc/os-release, else /usr/lib/os-release.
QString osName();

// The processor's maker as people name it ("Intel", "AMD", "ARM"), from
// /proc/cpuinfo's vendor_id (x86) or CPU implementer (ARM); empty when unknown.
QString processorVendorFrom(const QByteArray& cpuinfo);
QString processorVendor();

// Installed memory as the hardware report writes it: whole gigabytes, "24 GB".
QString memoryText(qint64 bytes);

} // namespace kv::SystemFacts
