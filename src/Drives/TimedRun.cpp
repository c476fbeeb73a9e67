/*
 * Stores a run's progress and status text, and signals only when the new value differs, so
 * repeated updates cause no needless redraws.
 */
#include "Drives/TimedRun.h"

namespace kv {

void TimedRun::setProgress(double value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    emit progressChanged();
}

void TimedRun::setStatus(const QString& text)
{
    if (text == m_statusMessage)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

QString TimedRun::itemsText(int n) { return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(n); }

} // namespace kv
