/*
 * Prints UTF-8 lines to standard output, one thread at a time.
 */
#include "Platform/Console.h"

#include <QByteArray>
#include <mutex>
#include <cstdio>

namespace kv::Console {

void line(const QString& text)
{
    static std::mutex mutex;
    const QByteArray bytes = text.toUtf8() + '\n';
    std::lock_guard lock(mutex);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    // Unflushed, a line sent to a pipe would wait in stdio's buffer.
    std::fflush(stdout);
}

} // namespace kv::Console
