/*
 * Converts between QDateTime and seconds from a fixed moment, by way of milliseconds since the
 * Unix epoch.
 */
#include "Platform/ReferenceDate.h"

#include <QTimeZone>
#include <cmath>

namespace kv::ReferenceDate {

namespace {
constexpr qint64 kReferenceEpochMs = 978307200000LL; // 2001-01-01T00:00:00Z
}

double toSeconds(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

QDateTime fromSeconds(double seconds)
{
    // Rounds to the nearest millisecond; 1.5 gives 978307201500.
    const qint64 ms = kReferenceEpochMs + static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

} // namespace kv::ReferenceDate
