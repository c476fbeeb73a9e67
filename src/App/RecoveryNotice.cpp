/*
 * Keeps one alert text for the whole process: setLines joins its lines with a blank line between
 * them and signals only when the resulting text differs.
 */
#include "App/RecoveryNotice.h"

namespace kv {

RecoveryNotice& RecoveryNotice::shared()
{
    static RecoveryNotice instance;
    return instance;
}

QString RecoveryNotice::title() const { return QStringLiteral("Recovered After an Interruption"); }

void RecoveryNotice::setLines(const QStringList& lines)
{
    const QString message = lines.join(QStringLiteral("\n\n"));
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

// Joining an empty list gives an empty message, so dismissing a notice that is already empty emits
// nothing.
void RecoveryNotice::dismiss() { setLines({}); }

} // namespace kv
