/*
 * Turns small system text files into short labelled reports and names. The functions ending in
 * From work only on text passed in, while their counterparts read the files or ask Volumes and
 * hand the result over. An unreadable file becomes empty text, which the parsers treat as a
 * missing fact, so failures need no separate path. No state is kept between calls, so each call
 * reads its sources again.
 */
#include "Platform/SystemFacts.h"

#include "Platform/Volumes.h"

#include <QFile>
#include <QStringList>
#include <cmath>

namespace kv::SystemFacts {

namespace {

QByteArray readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 1 MiB (1 << 20 bytes); anything beyond that is cut off.
    return f.read(1 << 20);
}

// The value after the first "key<spaces/tabs>:" line, trimmed; empty when absent.
QString colonValue(const QByteArray& text, const QByteArray& key)
{
    // Only the first colon splits a line, so a value may hold more of them. The key must match
    // exactly, case included, and the first match is returned even when its value is empty.
    for (const QByteArray& raw : text.split('\n')) {
        const int colon = raw.indexOf(':');
        if (colon < 0)
            continue;
        if (raw.left(colon).trimmed() == key)
            return QString::fromUtf8(raw.mid(colon + 1).trimmed());
    }
    return {};
}

// DMI fields that firmware vendors leave unset carry placeholder text.
bool isPlaceholder(const QString& v)
{
    static const QStringList placeholders = {
        QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("To be filled by O.E.M."),
        QStringLiteral("System Product Name"),    QStringLiteral("Default string"),
        QStringLiteral("Not Specified"),          QStringLiteral("None"),
        QStringLiteral("0123456789"),
    };
    return v.isEmpty() || placeholders.contains(v);
}

QString unquote(QString v)
{
    v = v.trimmed();
    // The length check keeps a lone quote from counting as both ends. One matching pair is
    // removed: "12" in quotes becomes 12, while mixed quotes stay as they are.
    if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))) && v.endsWith(v.at(0)))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString memoryText(qint64 bytes)
{
    if (bytes <= 0)
        return {};
    // For 24682156 kB this gives about 23.54, which rounds to 24. A quarter of a gigabyte would
    // round to 0, so the result is held at 1 or more.
    const double gib = double(bytes) / (1024.0 * 1024.0 * 1024.0);
    // The kernel keeps a little for itself, so MemTotal falls short of the
    // installed size; rounding recovers the figure on the box.
    return QStringLiteral("%1 GB").arg(std::max<qint64>(1, std::llround(gib)));
}

QString hardwareReportFrom(const QString& productName, const QByteArray& cpuinfo, const QByteArray& meminfo,
                           const QString& serial)
{
    QStringList lines{QStringLiteral("Hardware Overview:")};
    const QString model = productName.trimmed();
    if (!isPlaceholder(model))
        lines << QStringLiteral("      Model Name: ") + model;
    QString chip = colonValue(cpuinfo, "model name");
    // The capital letter matters: the lookup respects case, so an x86 "model" line with its bare
    // number is not taken for a name.
    if (chip.isEmpty())
        chip = colonValue(cpuinfo, "Model");   // ARM boards name the board here
    if (!chip.isEmpty())
        lines << QStringLiteral("      Chip: ") + chip;
    const QString memTotal = colonValue(meminfo, "MemTotal");   // "24682156 kB"
    bool ok = false;
    // Takes the digits before the first space. Without a MemTotal line the text is empty, ok stays
    // false and the memory line is left out.
    const qint64 kb = memTotal.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    if (ok && kb > 0)
        lines << QStringLiteral("      Memory: ") + memoryText(kb * 1024);
    const QString s = serial.trimmed();
    if (!isPlaceholder(s))
        lines << QStringLiteral("      Serial Number (system): ") + s;
    // The heading and the final newline are there even when no fact was found.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString processorVendorFrom(const QByteArray& cpuinfo)
{
    const QString vendor = colonValue(cpuinfo, "vendor_id");
    if (vendor == QLatin1String("GenuineIntel"))
        return QStringLiteral("Intel");
    if (vendor == QLatin1String("AuthenticAMD"))
        return QStringLiteral("AMD");
    if (vendor == QLatin1String("HygonGenuine"))
        return QStringLiteral("Hygon");
    if (vendor == QLatin1String("CentaurHauls"))
        return QStringLiteral("VIA");
    // Only the presence of this field counts; its value is not examined. An unlisted vendor_id
    // also gets this far.
    if (!colonValue(cpuinfo, "CPU implementer").isEmpty())
        return QStringLiteral("ARM");
    return QString();
}

QString processorVendor() { return processorVendorFrom(readSmallFile(QStringLiteral("/proc/cpuinfo"))); }

QString hardwareReport()
{
    // product_serial is readable by root only on most machines; then the
    // serial stays empty, as the report allows.
    return hardwareReportFrom(QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/product_name"))),
                              readSmallFile(QStringLiteral("/proc/cpuinfo")),
                              readSmallFile(QStringLiteral("/proc/meminfo")),
                              QString::fromUtf8(readSmallFile(QStringLiteral("/sys/class/dmi/id/product_serial"))));
}

QString startupDiskReportFrom(const QString& rootLabel)
{
    if (rootLabel.trimmed().isEmpty())
        return {};
    return QStringLiteral("   Volume Name:              ") + rootLabel.trimmed() + QLatin1Char('\n');
}

QString startupDiskReport() { return startupDiskReportFrom(Volumes::startupDiskName()); }

QString osNameFrom(const QByteArray& osRelease)
{
    QString name, version, pretty;
    for (const QByteArray& raw : osRelease.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips comments, lines without an equals sign and lines with nothing before it.
        if (eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(eq);
        const QString value = unquote(line.mid(eq + 1));
        if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("VERSION_ID"))
            version = value;
        else if (key == QLatin1String("PRETTY_NAME"))
            pretty = value;
    }
    // Chosen after the whole text is read, so the order of lines does not matter; a repeated key
    // keeps its last value. A version without a NAME is not used.
    if (!name.isEmpty())
        return version.isEmpty() ? name : name + QLatin1Char(' ') + version;
    return pretty;
}

QString osName()
{
    QByteArray text = readSmallFile(QStringLiteral("/etc/os-release"));
    // The second file is tried only when the first gives no text at all, not when it merely lacks
    // the names.
    if (text.isEmpty())
        text = readSmallFile(QStringLiteral("/usr/lib/os-release"));
    return osNameFrom(text);
}

} // namespace kv::SystemFacts
