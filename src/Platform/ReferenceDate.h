#pragma once

#include <QDateTime>

// Dates in our JSON files are seconds since 1 January 2001, 00:00:00 UTC.
namespace kv::ReferenceDate {

double toSeconds(const QDateTime& dateTime);
QDateTime fromSeconds(double seconds);

} // namespace kv::ReferenceDate
