#include "Hygiene/RavaVozuvService.h"

#include <QTextBoundaryFinder>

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

int RavaVozuvService::debugLogLength() const
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_debugLog);
    int n = 0;
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

void RavaVozuvService::appendDebugLog(const QString& line) { setDebugLog(m_debugLog + line + QLatin1Char('\n')); }

} // namespace kv
