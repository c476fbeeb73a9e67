/*
 * Gathers refusal sentences from several threads in two lists under one mutex: one remembers each
 * sentence for good, the other holds what the alert still shows. Dismissing empties only the
 * second, so a sentence told again later stays silent.
 */
#include "Platform/PrivateFolderNotice.h"

#include "Platform/Console.h"

#include <QCoreApplication>
#include <QThread>

namespace kv {

PrivateFolderNotice& PrivateFolderNotice::shared()
{
    static PrivateFolderNotice instance;
    return instance;
}

PrivateFolderNotice::PrivateFolderNotice()
{
    // The first teller may be a worker thread; the window reads it on the main one.
    if (QCoreApplication* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

QString PrivateFolderNotice::title() const { return QStringLiteral("Kestrelvault Can’t Save Its Files"); }

QString PrivateFolderNotice::message() const
{
    QMutexLocker lock(&m_mutex);
    if (m_shown.isEmpty())
        return {};
    return m_shown.join(QStringLiteral("\n\n")) +
           QStringLiteral("\n\nUntil then, nothing is saved there, and changed settings are kept only while "
                          "Kestrelvault is open.");
}

QStringList PrivateFolderNotice::told() const
{
    QMutexLocker lock(&m_mutex);
    return m_told;
}

void PrivateFolderNotice::tell(const QString& why)
{
    if (why.isEmpty())
        return;
    {
        QMutexLocker lock(&m_mutex);
        if (m_told.contains(why))
            return;
        m_told.append(why);
        m_shown.append(why);
    }
    // The lock is released by now: the mutex is not recursive, and a listener run at once by the
    // signal may call message(), which takes it again.
    Console::line(QStringLiteral("[PrivateFiles] ") + why);
    changed();
}

void PrivateFolderNotice::dismiss()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_shown.isEmpty())
            return;
        m_shown.clear();
    }
    changed();
}

void PrivateFolderNotice::changed()
{
    // From another thread the signal comes later, so message() then returns what is shown at that
    // moment, perhaps several new sentences together.
    if (QThread::currentThread() == thread())
        emit messageChanged();
    else
        m_ownThread.post([this] { emit messageChanged(); });
}

} // namespace kv
