#include "Hygiene/RavaVozuvService.h"

namespace kv {

RavaVozuvService& RavaVozuvService::shared()
{
    static RavaVozuvService instance;
    return instance;
}

void RavaVozuvService::setDebugLog(const QString& text)
{
    if (text == m_debugLog)
        return;
    m_debugLog = text;
    emit debugLogChanged();
}

void RavaVozuvService::appendDebugLog(const QString& line) { setDebugLog(m_debugLog + line + QLatin1Char('\n')); }

} // namespace kv
