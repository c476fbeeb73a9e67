/*
 * Formats a signed byte count as English text with at most two decimals. The public functions
 * differ only in the zero text and the base, 1000 or 1024, that they pass to format().
 */
#include "Format/ByteFormat.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>

namespace kv::ByteFormat {

namespace {

QString format(qint64 bytes, const QString& zeroText, double base = 1000.0)
{
    if (bytes == 0)
        return zeroText;
    const bool negative = bytes < 0;
    // Work on the magnitude as a double; qint64's minimum has no positive twin.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString sign = negative ? QStringLiteral("-") : QString();

    if (magnitude < base) {
        const qint64 n = static_cast<qint64>(magnitude);
        return sign + en.toString(n) + (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    static const int digits[] = {0, 1, 2, 2};
    int unit = 0;
    double value = magnitude / base;
    // Rounding comes before the unit is settled: 999,999 bytes are 999.999 KB, which rounds to
    // 1000 and so moves on to "1 MB" instead of showing "1,000 KB". TB is the last unit, so larger
    // counts simply grow there.
    while (unit < 3) {
        const double scale = std::pow(10.0, digits[unit]);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < base)
            break;
        value /= base;
        ++unit;
    }
    const double scale = std::pow(10.0, digits[unit]);
    const double rounded = std::round(value * scale) / scale;
    QString text = en.toString(rounded, 'f', digits[unit]);
    // Only decimals are trimmed, "1.50" to "1.5" and "2.00" to "2"; whole KB such as "100" must
    // keep their zeros.
    if (digits[unit] > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return sign + text + QLatin1Char(' ') + QLatin1String(units[unit]);
}

} // namespace

QString file(qint64 bytes) { return format(bytes, QStringLiteral("Zero bytes")); }

QString fileDefaultUnits(qint64 bytes) { return format(bytes, QStringLiteral("Zero KB")); }

QString memory(qint64 bytes) { return format(bytes, QStringLiteral("Zero KB"), 1024.0); }

} // namespace kv::ByteFormat
