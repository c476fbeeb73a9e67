#include "App/MemoryRelief.h"

#include "Platform/Background.h"

#include <QJSEngine>
#include <QTimer>
#include <malloc.h>

namespace kv {

MemoryRelief::MemoryRelief(QJSEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

void MemoryRelief::releaseUnused()
{
    if (m_engine)
        m_engine->collectGarbage();
    // The objects the collection let go are deleted on the next turn of the
    // event loop; their pages are trimmed after that.
    QTimer::singleShot(0, this, [this] { runInBackground(this, [] { trimHeap(); }, [] {}); });
}

void MemoryRelief::trimHeap() { ::malloc_trim(0); }

void MemoryRelief::configureHeap()
{
    constexpr int kBigBlock = 1024 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kBigBlock);
    ::mallopt(M_TRIM_THRESHOLD, kBigBlock);
}

} // namespace kv
