/*
 * Turns the session's freed bytes into a target size, a fill fraction and a line of text, keeping
 * no state between calls.
 */
#include "App/SessionStatsCompactModel.h"

#include "Format/ByteFormat.h"

#include <algorithm>

namespace kv {

double SessionStatsCompactModel::nextMilestone(double bytesFreed)
{
    const qint64 b = static_cast<qint64>(bytesFreed);
    if (b < 100'000'000)
        return 100'000'000.0;
    if (b < 500'000'000)
        return 500'000'000.0;
    if (b < 1'000'000'000)
        return 1'000'000'000.0;
    if (b < 5'000'000'000)
        return 5'000'000'000.0;
    return 10'000'000'000.0;
}

double SessionStatsCompactModel::progress(double bytesFreed)
{
    // The divisor is at least 100,000,000. Reaching a step moves the target on: 100,000,000 bytes
    // give 0.2 of 500,000,000, not 1.
    return std::clamp(bytesFreed / nextMilestone(bytesFreed), 0.0, 1.0);
}

QString SessionStatsCompactModel::tooltip(double bytesFreed, double items)
{
    return QStringLiteral("Session: %1 freed \u2022 %2 items processed")
        .arg(ByteFormat::file(static_cast<qint64>(bytesFreed)))
        .arg(static_cast<qint64>(items));
}

} // namespace kv
